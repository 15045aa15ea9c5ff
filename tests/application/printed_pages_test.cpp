// What a print of a large design puts on the page, pinned to the byte: the
// layout's searches for a free place for each label are kept fast by
// indexes and early answers, and none of that may move a label, a leader or
// a line. The digests were taken from the pages as printed before those
// searches were sped up; a change that moves anything on the page on
// purpose must take them afresh (and say why in its commit). The SVG
// pages are this system's bytes alone; the PDF's also hold the PDF
// library's and the embedded Inter fonts', so a new release of either may
// move that digest alone (setup pins the fonts' bytes, so a machine's setup
// never does).
#include <gtest/gtest.h>

#include <string>

#include "application/application.hpp"
#include "base/stable.hpp"
#include "report/report.hpp"
#include "support/brilliant.hpp"
#include "support/ringed_designs.hpp"

namespace orvel::application {
namespace {

// The plan as a print reads it from the application's cache.
plan::CutPlan planned(const domain::Design& design) {
  project::Project project;
  project.id = base::ProjectId::from_stable_name("project", "report-bench");
  project.revision = 1;
  project.designs.push_back(design);
  const Application work(std::move(project), instrumentation::Context{}, nullptr, {}, nullptr,
                         nullptr);
  return work.cut_plan(design.id);
}

struct PinnedPrint {
  const char* name;
  domain::Design (*design)();
  report::PageSize page_size;
  const char* pdf;
  const char* svg;  // every page, one after the other
};

domain::Design brilliant() { return test_support::brilliant_193(); }

TEST(PrintedPages, LargeDesignsPrintByteForByteAsPinned) {
  const PinnedPrint prints[] = {
      {"banded round, A4", test_support::banded_round, report::PageSize::a4,
       "sha256:da350857d80badb2921970253b551feecd0157a9b97d8fd7a35b49036eefdd39",
       "sha256:10b4a29a4acb439f4a5fceebffffcf38465813a7085a3b1852282f011c1ca3ac"},
      {"crowded round, A4", test_support::crowded_round, report::PageSize::a4,
       "sha256:c649798634966cdb734f1284bf5ce7bd15e357b1092775eb57cd1193cd57e5a9",
       "sha256:8f3896ec16d2d02a0d2efe8ebf2df7494079ec835cc0b96e3c0e5e0fcf0055c3"},
      {"crowded round, letter", test_support::crowded_round, report::PageSize::letter,
       "sha256:19857da185f1e0a7f82d545f0a22f226a79e00edce13e63fafbf0d6931766772",
       "sha256:68ea042b52c4a79e3a75ca7a851a023803c6a05816e5c7dc2ac647783e60707d"},
      {"193-facet brilliant, A4", brilliant, report::PageSize::a4,
       "sha256:d2a5e2d0c4058f56acdb4d30451446ab60ebb8dfd9870bcbbfe749329e03accc",
       "sha256:4c5abfe0dbf2bf6357d72dbf411451cacf6f2c80dc8320c00f16457531342932"},
  };
  for (const PinnedPrint& pinned : prints) {
    SCOPED_TRACE(pinned.name);
    const plan::CutPlan plan = planned(pinned.design());
    report::BuildRequest request;
    request.plan = &plan;
    request.document_id = "bench";
    request.page_size = pinned.page_size;
    const auto typed = report::build_report(request);
    ASSERT_TRUE(typed.has_value());
    const auto pdf = report::encode_pdf(*typed);
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(base::sha256(*pdf), pinned.pdf);
    const auto pages = report::encode_svg(*typed);
    ASSERT_TRUE(pages.has_value());
    std::string all;
    for (const std::string& page : *pages) all += page;
    EXPECT_EQ(base::sha256(all), pinned.svg);
  }
}

}  // namespace
}  // namespace orvel::application
