#pragma once

// The answers of what a command needs of the selection and the design, kept
// for one state of the Work (its generation, history and revision) and of
// the selection: the menus ask every frame, and a move assesses the plan.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/base.hpp"
#include "shell/semantics/model/availability.hpp"

namespace orvel::shell {

class WorkAnswers {
 public:
  struct Stamp {
    std::uint64_t work_generation = 0;
    std::uint64_t history_token = 0;
    std::uint64_t revision = 0;
    base::DesignId design;
    base::TierId tier;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  using Answer = std::optional<CommandAvailability>;

  // The answer kept for the command and argument at this stamp, or null.
  const Answer* kept(const Stamp& stamp, std::string_view command, std::string_view argument) const;
  // Whether the answers kept are this stamp's.
  bool stamped(const Stamp& stamp) const { return stamp_ == stamp; }
  // Forgets every answer and keeps those of this stamp from now on.
  void restamp(const Stamp& stamp);
  void keep(std::string_view command, std::string_view argument, Answer answer);

 private:
  Stamp stamp_;
  std::map<std::string, Answer, std::less<>> answers_;
};

}  // namespace orvel::shell
