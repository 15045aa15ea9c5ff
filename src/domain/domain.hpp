#pragma once

// The faceted design as one plain value and everything that reasons about it
// without geometry: the design model, its expansion into facet instances and
// the layout of a tier's facets, index gear arithmetic and the text of gear
// places, the symmetry of facet places, constructions, the one text form of
// every number shown, the validation gate every design passes, and small
// readers shared by plans, labels and the gate.

#include "domain/construction.hpp"
#include "domain/design_copy.hpp"
#include "domain/display.hpp"
#include "domain/expansion.hpp"
#include "domain/file_names.hpp"
#include "domain/finding.hpp"
#include "domain/gear.hpp"
#include "domain/index_class.hpp"
#include "domain/index_text.hpp"
#include "domain/layout.hpp"
#include "domain/model.hpp"
#include "domain/planning_size.hpp"
#include "domain/readers.hpp"
#include "domain/topology.hpp"
#include "domain/validation.hpp"
