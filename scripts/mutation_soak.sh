#!/usr/bin/env bash
# A longer run of the tests under a misbehaving backend: `scripts/mutation_soak.sh 100000`
# feeds every record reader 100,000 mutated forms of each stand-in reply it reads and loads the
# screens of both sides with one seed per 500 of them, in batches that each stay within a
# test's time limit. Builds and runs through scripts/test.sh (sanitizers, keyring, Xvfb). The
# failing seed is in the test's output; a batch's seeds follow on from the batch before it.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-}
if ! [[ "$total" =~ ^[0-9]+$ ]] || [ "$total" -eq 0 ]; then
  echo "usage: scripts/mutation_soak.sh SEED_COUNT" >&2
  exit 2
fi

batch=2000
screen_batch=4
screen_total=$(( (total + 499) / 500 ))
first=0
while [ "$first" -lt "$total" ]; do
  count=$(( total - first < batch ? total - first : batch ))
  echo "== record readers, seeds $first..$(( first + count - 1 ))"
  TELLUMO_MUTATION_FIRST_SEED=$first TELLUMO_MUTATION_SEEDS=$count \
    scripts/test.sh -R '^test_mutated_records$' --output-on-failure
  first=$(( first + count ))
done
first=0
while [ "$first" -lt "$screen_total" ]; do
  count=$(( screen_total - first < screen_batch ? screen_total - first : screen_batch ))
  echo "== screens, seeds $(( 101 + first ))..$(( 100 + first + count ))"
  TELLUMO_MUTATION_FIRST_SEED=$first TELLUMO_MUTATION_SCREEN_SEEDS=$count \
    scripts/test.sh -R '^test_mutated_(seller|driver)_screens$' --output-on-failure
  first=$(( first + count ))
done
