// Designs read from damaged GemCad files still plan and write: whatever the
// importer lets through, the assembly must take without a crash or a hang.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application/cut_plan.hpp"
#include "compatibility/asc/asc.hpp"
#include "import/design_import.hpp"
#include "support/mutation.hpp"

namespace orvel::application {
namespace {

// A file that cannot be opened gives an empty string and no error, so the caller has to check for
// that.
std::string read_test_file(const std::string& name) {
  std::ifstream in(std::string(ORVEL_APPLICATION_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Passing means surviving: apart from the final count, no result is compared, and a refused import
// is a fine outcome.
TEST(MutatedDesigns, PlanAndWriteWhateverImports) {
  const std::vector<std::string> fixtures{
      read_test_file("clockwise-1252.asc"),
      "GemCad 5.0\ng 96 0.0\ny 8 y\nI 1.54\nH Round\na -41.5 1.0 96 n P1 12 24 36 48 60 72 84\n"
      "a 90 1.05 6 12 18 24 30 36 42 48 54 60 66 72 78 84 90 96\n"
      "a 35 1.1 96 n C1 12 24 36 48 60 72 84\na 0 0.6 96 n T\n"};
  // Without this check a missing data file would quietly leave only the inline design to be
  // mutated.
  ASSERT_FALSE(fixtures[0].empty());
  std::size_t planned = 0;
  // The count is kept because the final threshold scales with it: 2000 runs need more than 200
  // written plans.
  const std::size_t runs = test_support::mutation_runs(2000);
  test_support::run_mutations(fixtures, 0x6b6f72766e64, runs, [&](std::string_view bytes) {
    importing::DesignImportRequest request;
    request.bytes = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    request.file_name = "mutated.asc";
    request.design_key = "mutated";
    const importing::DesignImportOutcome outcome = importing::import_design(request);
    if (!outcome.design) return;
    const plan::CutPlan plan = assemble_cut_plan(*outcome.design, PlanContext{});
    const compatibility::asc::WriteOutcome written = compatibility::asc::write(plan);
    (void)cut_design(*outcome.design, plan);
    (void)tiers_in_order(*outcome.design, plan);
    // The two results above are thrown away because only running the calls matters; a plan counts
    // once the writer produced text.
    if (!written.text.empty()) ++planned;
  });
  // Most damaged files still hold a design.
  EXPECT_GT(planned, runs / 10);
}

}  // namespace
}  // namespace orvel::application
