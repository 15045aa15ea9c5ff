#pragma once

// An entropy source for `IdGenerator` that hands out a known sequence, so a
// test can predict every identifier an operation draws and in which order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/base.hpp"

namespace orvel::test_support {

// Draw n (counted from 1) yields words that the generator's version and
// variant stamp leaves unchanged, so the minted id is exactly
// `scripted_id<Tag>(n)`. Copies share one counter, as `IdGenerator` copies
// its source.
class ScriptedEntropy {
 public:
  ScriptedEntropy();

  base::EntropyWords operator()();

  // How many draws have been made so far.
  std::size_t draws() const;

  // A generator drawing from this source.
  base::IdGenerator generator() const;

  static base::EntropyWords words(std::size_t draw);

 private:
  std::shared_ptr<std::size_t> drawn_;
};

template <class Tag>
base::Id128<Tag> scripted_id(std::size_t draw) {
  const base::EntropyWords words = ScriptedEntropy::words(draw);
  return base::Id128<Tag>{words[0], words[1]};
}

}  // namespace orvel::test_support
