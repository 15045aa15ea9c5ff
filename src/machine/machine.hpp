#pragma once

// Faceting machines: a machine's configuration and its validation, the saved
// machine with its revisions, alignment checks and provenance, its
// ".kormachine" archive, the machine store (one folder of saved machines,
// durable and safe for several writers), the undoable preparation session,
// the frozen pin a Work keeps of one configuration revision, the machines a
// Work is bound to, and the canonical JSON their fingerprints hash.

#include "machine/detail/frozen_pin.hpp"
#include "machine/detail/history.hpp"
#include "machine/detail/jcs.hpp"
#include "machine/detail/machine_archive.hpp"
#include "machine/detail/machine_profiles.hpp"
#include "machine/detail/saved_machine.hpp"
#include "machine/configuration.hpp"
#include "machine/prep_session.hpp"
#include "machine/store.hpp"
