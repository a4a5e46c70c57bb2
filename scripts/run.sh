#!/bin/sh
# Builds the utility and starts it on the simulated board.
#
# The board lives in the file named by QDX5100_SIM_STATE (the simulator's
# default when unset); change it from another terminal with
# build/default/drivers/sim/qdx5100-sim, e.g. "qdx5100-sim gpi 2 high".
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset default
cmake --build --preset default --target QDX5100_IO_Utility qdx5100_sim_driver qdx5100-sim

build=build/default
LD_LIBRARY_PATH="$PWD/$build/drivers/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    exec "$build/utility/QDX5100_IO_Utility"
