#pragma once

// The rebuild of one design's solid on a worker thread: what the user sees
// of the job, what a started job works from, and the finished result that
// waits to be accepted into the Work.

#include <cstdint>
#include <string>
#include <vector>

#include "base/diagnostic.hpp"
#include "base/id.hpp"
#include "geometry/reconstruction.hpp"

namespace orvel::application {

// A job is active while its phase is below `completed`.
enum class JobPhase : std::uint32_t {
  queued = 0,
  reconstructing = 1,
  completed = 2,
  cancelled = 3,
  failed = 4,
};

enum class JobOutcome : std::uint32_t {
  none = 0,  // not ended
  completed = 1,
  cancelled = 2,
  failed = 3,
};

constexpr bool job_active(JobPhase phase) noexcept { return phase < JobPhase::completed; }

struct JobStatus {
  std::string job_id;  // "rebuild-<n>"; empty before the first job
  JobPhase phase = JobPhase::queued;
  double progress = 0.0;  // 0 queued, 0.1 working, 1 completed
  bool cancel_requested = false;
  bool cancel_acknowledged = false;
  JobOutcome outcome = JobOutcome::none;
  std::vector<base::Diagnostic> diagnostics;  // a failed job's only
};

// What a started job works from.
struct JobSnapshot {
  std::string job_id;
  base::DesignId design_id{};
  std::uint64_t revision = 0;  // the Work's revision when the job started
  std::string design_hash;
  std::string algorithm;         // "orvel-incremental-halfspace-v1"
  std::string tolerance_policy;  // "orvel-tolerance-v1"
  // Room for later job kinds: every rebuild has one pass of one.
  std::uint64_t pass = 0;
  std::uint64_t pass_count = 1;
};

// A finished rebuild waiting to be accepted; it always holds a solid.
struct ProvisionalResult {
  std::string job_id;
  base::DesignId design_id{};
  std::uint64_t revision = 0;
  std::string design_hash;
  geometry::Reconstruction reconstruction;
};

}  // namespace orvel::application
