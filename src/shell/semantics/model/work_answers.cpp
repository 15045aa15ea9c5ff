// The kept answers of what commands need of the selection and the design.

#include <utility>

#include "shell/semantics/model/work_answers.hpp"

namespace orvel::shell {

namespace {

// Keeps command answers for a single stamp, under keys whose newline holds the command and its
// argument apart.
std::string answer_key(std::string_view command, std::string_view argument) {
  std::string key(command);
  key.append(1, '\n').append(argument);
  return key;
}

}  // namespace

const WorkAnswers::Answer* WorkAnswers::kept(const Stamp& stamp, std::string_view command,
                                             std::string_view argument) const {
  // Null means nothing is kept; a pointer to an empty optional is a kept answer that raises no
  // objection.
  if (stamp_ != stamp) return nullptr;
  const auto found = answers_.find(answer_key(command, argument));
  return found == answers_.end() ? nullptr : &found->second;
}

void WorkAnswers::restamp(const Stamp& stamp) {
  stamp_ = stamp;
  answers_.clear();
}

// Files the answer under the current stamp, so restamp has to come first when the state has
// changed.
void WorkAnswers::keep(std::string_view command, std::string_view argument, Answer answer) {
  answers_.insert_or_assign(answer_key(command, argument), std::move(answer));
}

}  // namespace orvel::shell
