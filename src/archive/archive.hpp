#pragma once

// Archives: zip containers of project files and machine archives (read into
// a map of member names to bytes, refusing anything that could escape a
// folder, hide a link or an executable, or blow up in size; written back so
// the same map always gives the same bytes), whole files read from disk
// without following a link, and the durable save that either leaves the old
// file in place or puts the complete new one there.

#include "archive/detail/zip_container.hpp"
#include "archive/detail/durable_file.hpp"
