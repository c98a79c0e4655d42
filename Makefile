# The two commands of the README.
#   make run   builds the release configuration and starts kq29 in content/
#   make test  builds the test configuration (ASan + UBSan) and runs every test

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: run test

run:
	bash tools/install-deps.sh
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release --target kq29 -j $(JOBS)
	cd content && ../build/release/kq29

test:
	bash tools/install-deps.sh
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ29_SANITIZE=ON -DKQ29_TESTS=ON
	cmake --build build/test -j $(JOBS)
	bash tools/run-tests.sh build/test $(JOBS)
