#pragma once

// The rows of the transform panel: what one build of the panel reads (the
// model, the open session, its design and staged result) and the builders
// of its setting rows, gear ranking and RI facts. A builder lives for one
// build of the panel and keeps nothing after it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/application.hpp"
#include "shell/semantics/transform/transform_settings.hpp"
#include "shell/semantics/transform/transform_words.hpp"
#include "shell/semantics/tree/tree.hpp"

namespace orvel::shell {

class WorkstationModel;

namespace detail {

// A choice group with one button per choice; the button whose key equals
// `selected` exactly is selected and gives the group its value.
Node choice_node(std::string id, std::string name, std::string_view selected, std::string description,
                 const std::vector<Choice>& choices);

// An angle in degrees with "°", in the locale.
std::string degrees_text(double radians, NumericLocale locale);

// One RI notice of a tangent ratio: its wording code and sentence.
struct RiNotice {
  base::Code code;
  std::string text;
};

struct TransformPanel {
  const WorkstationModel& model;
  const application::Application& application;
  const TransformSession& session;
  const domain::Design* design;   // the session's design; null once it is gone
  const domain::Design* preview;  // the staged result; null unless staged
  const staged::Report* report;   // null unless the staged result reports
  NumericLocale locale;
  ChoiceFacts facts;
  std::vector<Node>& out;

  std::string keyed_label(std::string_view label, std::string_view command) const;
  Node session_button(std::string_view id, std::string name, std::string description, std::string_view action,
                      std::string argument) const;
  Node bound_setting(Node node, std::string_view setting) const;
  void choice_row(std::string_view id, std::string name, std::string_view selected, std::string description,
                  std::string_view setter) const;
  void number_row(std::string_view id, std::string name, std::string value, std::string description,
                  std::string_view setter) const;
  void center_axis_row(std::string_view setting, std::string_view id, domain::Axis axis, bool on) const;
  void half_rows(std::string_view half, std::string_view title, const HalfSetting& setting,
                 const std::vector<Choice>& references,
                 const std::optional<application::TransformReport::HalfOutcome>& outcome,
                 const std::optional<application::RiFacts>& ri) const;

  // The middle of the panel: the kind's settings, the policy row, the gear
  // ranking and, for a tangent ratio, the RI facts.
  void settings_section(const std::optional<application::RiFacts>& ri) const;
  void center_rows() const;
  void round_rows() const;
  void ranking() const;
  std::optional<application::RiFacts> ri_facts() const;
  std::vector<RiNotice> ri_notices(const std::optional<application::RiFacts>& ri) const;
  void ri_rows(const application::RiFacts& ri) const;
};

}  // namespace detail
}  // namespace orvel::shell
