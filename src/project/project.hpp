#pragma once

// Projects: the Work as one value (everything one project file holds), its
// ".korvand" archive and back (with integrity and version checks, migration
// of older files and the return of members this version does not know), the
// JSON documents inside it, and the durable save, the autosave beside the
// file and the recovery from it.

#include "project/detail/work.hpp"
#include "project/detail/bench_document.hpp"
#include "project/detail/design_document.hpp"
#include "project/detail/instruction_packages_document.hpp"
#include "project/detail/machine_profiles_document.hpp"
#include "project/detail/project_archive.hpp"
#include "project/detail/project_document.hpp"
#include "project/save.hpp"
