#pragma once

// The printed cutting report: the typed report of one design, laid out on
// pages and encoded as PDF or SVG with the report's own measure of text,
// its four drawn views and the audit of each, and the stone as a mesh (OBJ
// or binary STL) for 3-D tools.

#include "report/detail/drawn_views.hpp"
#include "report/detail/figure_audit.hpp"
#include "report/detail/layout.hpp"
#include "report/detail/mesh_export.hpp"
#include "report/detail/pdf.hpp"
#include "report/detail/records.hpp"
#include "report/detail/svg.hpp"
#include "report/detail/text_measure.hpp"
#include "report/typed_report.hpp"
