// pugixml on this machine: documents are parsed from a memory buffer, the
// way Gem Cut Studio designs are read.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string_view>

namespace {

// Parses small XML texts held in memory and checks what pugixml makes of them. The well-formed one
// must give back its attributes as text, integer and floating point, its decoded content and its
// number of tiers; the broken one must yield an error status and a position inside the text. Nodes
// are handles into their document, which therefore has to outlive them.
TEST(DepsXml, ParsesADocumentFromMemory) {
  constexpr std::string_view text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<design name=\"Reference Cut\" gear=\"96\">\n"
      "  <tier angle=\"41.5\" index=\"3\">Pavilion &amp; mains</tier>\n"
      "  <tier angle=\"30\" index=\"96\"/>\n"
      "</design>\n";
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
  ASSERT_TRUE(result) << result.description() << " at offset " << result.offset;

  const pugi::xml_node design = document.child("design");
  EXPECT_STREQ(design.attribute("name").as_string(), "Reference Cut");
  EXPECT_EQ(design.attribute("gear").as_int(), 96);
  const pugi::xml_node first = design.child("tier");
  EXPECT_DOUBLE_EQ(first.attribute("angle").as_double(), 41.5);
  EXPECT_STREQ(first.child_value(), "Pavilion & mains");
  int tiers = 0;
  for (const pugi::xml_node tier : design.children("tier")) {
    (void)tier;
    ++tiers;
  }
  EXPECT_EQ(tiers, 2);
}

TEST(DepsXml, ReportsWhereABrokenDocumentFails) {
  // The tier is still open when the closing design tag arrives, which is the mismatch expected
  // below.
  constexpr std::string_view text = "<design><tier angle=\"41.5\"></design>";
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
  EXPECT_FALSE(result);
  EXPECT_EQ(result.status, pugi::status_end_element_mismatch);
  // The offset counts from the start of the buffer, so it cannot pass the text's length.
  EXPECT_GT(result.offset, 0);
  EXPECT_LE(static_cast<std::size_t>(result.offset), text.size());
}

}  // namespace
