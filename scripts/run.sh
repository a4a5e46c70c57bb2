#!/bin/sh
# Installs what building and running need (only what is missing), builds the
# utility, qdx5100-io and the simulated board, and starts the utility on the
# simulated board. The tests' packages are left to scripts/test.sh.
#
# The board lives in the file named by QDX5100_SIM_STATE (the simulator's
# default when unset); change it from another terminal with
# build/default/drivers/sim/qdx5100-sim, e.g. "qdx5100-sim gpi 2 high", and
# read it with "qdx5100-sim run -- build/default/bin/qdx5100-io status".
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh run

# The default preset's folder, without the tests, benchmarks and API
# reference, whose packages are not installed here; test.sh turns them on
# again.
cmake --preset default -DQDX_BUILD_TESTS=OFF -DQDX_BUILD_BENCHMARKS=OFF -DQDX_BUILD_API_DOCS=OFF
cmake --build --preset default --target QDX5100_IO_Utility qdx5100-io qdx5100_sim_driver qdx5100-sim

build=build/default
LD_LIBRARY_PATH="$PWD/$build/drivers/sim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    exec "$build/bin/QDX5100_IO_Utility"
