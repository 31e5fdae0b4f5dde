# Hushwell: `make run` builds the plug-ins and tools, de-esses the demo and installs them for this
# user; `make check` builds the layers and their unit tests and runs those (the inner loop);
# `make test` builds everything else too and runs every test; `make dist` writes the release
# packages into dist/. All install what they need on Debian 12 first.

BUILD_DIR   ?= build
BUILD_TYPE  ?= Release
JOBS        ?= $(shell nproc)
ARTEFACTS   := $(BUILD_DIR)/Hushwell_artefacts/$(BUILD_TYPE)
DEMO_DIR    := $(BUILD_DIR)/demo
PREFIX_VST3 := $(HOME)/.vst3
PREFIX_LV2  := $(HOME)/.lv2
PREFIX_CLAP := $(HOME)/.clap
PREFIX_BIN  := $(HOME)/.local/bin
# The PipeWire microphone (packaging/pipewire): its data, its user unit and PipeWire's config folder.
PREFIX_DATA := $(HOME)/.local/share/hushwell
PREFIX_UNIT := $(HOME)/.config/systemd/user
PREFIX_PIPEWIRE := $(HOME)/.config/pipewire
# What `make run` runs and installs; tests, benchmarks and the gallery are built by `make test`.
RUN_TARGETS := Hushwell_VST3 Hushwell_LV2 Hushwell_CLAP Hushwell_Standalone hushwell-render hushwell-demo-signal
# Long steps print a line every 30 s; ninja shows how far it is and how long it has taken.
PROGRESS    := sh scripts/progress.sh
empty :=
export NINJA_STATUS := [%f/%t %es] $(empty)
WIN_BUILD_DIR ?= build-win
WIN_TOOLCHAIN := cmake/toolchains/mingw-w64-x86_64.cmake
DIST_DIR    ?= dist
SANITIZE_DIR ?= build-sanitize
# Tiers whose tests run programs not built here (the validators, Wine, the packaged release binaries,
# Ardour, Audacity, jalv, valgrind), which cannot load code built with the sanitizers' runtime: not
# run by `make sanitize`.
SANITIZE_SKIP_TIERS := validator|wine|packaging|external

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: run check test deps deps-test configure build build-run install demo uninstall clean path-hint windows \
	windows-configure windows-vst3 dist lint sanitize

run: build-run demo install path-hint

# The tests run with a fresh HOME inside the build folder, which must stay empty: none of them, and
# nothing they start, may write into the user's home.
test: deps-test build windows
	@sh scripts/check-test-labels.sh $(BUILD_DIR)
	@echo "== running the tests, with $(BUILD_DIR)/test-home as their HOME"
	sh scripts/test-with-fresh-home.sh $(BUILD_DIR) $(JOBS)

# The unit tier alone: the layer libraries, the renderer and the unit-test programs (no plug-in
# bundle, no Windows build, no display), then `ctest -L unit` with a fresh HOME.
check: configure
	@echo "== building the layers and their unit tests"
	@$(PROGRESS) cmake --build $(BUILD_DIR) -j $(JOBS) --target hushwell_unit_tests
	@sh scripts/check-test-labels.sh $(BUILD_DIR)
	@echo "== running the unit tests, with $(BUILD_DIR)/test-home as their HOME"
	sh scripts/test-with-fresh-home.sh $(BUILD_DIR) $(JOBS) -L unit

# The build's packages; `make test` and what needs the test tools add the rest (scripts/install-deps.sh).
deps:
	@echo "== checking packages (build)"
	@sh scripts/install-deps.sh build

# After new packages, a configured build looks again for the programs its tests need.
deps-test:
	@echo "== checking packages (build and test)"
	@sh scripts/install-deps.sh test
	@if [ -f $(BUILD_DIR)/build.ninja ]; then \
		cmake $(BUILD_DIR) >$(BUILD_DIR)/reconfigure.log 2>&1 || { cat $(BUILD_DIR)/reconfigure.log; exit 1; }; \
	fi

# Configured once; afterwards the build itself re-runs CMake when a CMake file changes.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		echo "== configuring ($(BUILD_TYPE)) in $(BUILD_DIR); the first time this fetches the typefaces with npm"; \
		$(PROGRESS) cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	@echo "== building everything: plug-ins, tools, tests, benchmarks, gallery (a first build takes several minutes)"
	@$(PROGRESS) cmake --build $(BUILD_DIR) -j $(JOBS)

build-run: configure
	@echo "== building the plug-ins, the renderer and the demo-signal tool (a first build takes several minutes)"
	@$(PROGRESS) cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)

demo: build-run
	@echo "== de-essing the demo signal into $(DEMO_DIR)"
	mkdir -p $(DEMO_DIR)
	$(BUILD_DIR)/tools/demo-signal/hushwell-demo-signal $(DEMO_DIR)/demo.wav
	$(BUILD_DIR)/tools/render/hushwell-render --report text --plot $(DEMO_DIR)/demo-deessed.png \
		$(DEMO_DIR)/demo.wav $(DEMO_DIR)/demo-deessed.wav
	@echo "demo: before $(DEMO_DIR)/demo.wav, after $(DEMO_DIR)/demo-deessed.wav, picture $(DEMO_DIR)/demo-deessed.png"

install: build-run
	@echo "== installing for $$(id -un): VST3 in $(PREFIX_VST3), LV2 in $(PREFIX_LV2), CLAP in $(PREFIX_CLAP), programs in $(PREFIX_BIN)"
	mkdir -p $(PREFIX_VST3) $(PREFIX_LV2) $(PREFIX_CLAP) $(PREFIX_BIN)
	rm -rf $(PREFIX_VST3)/Hushwell.vst3 $(PREFIX_LV2)/Hushwell.lv2
	cp -r $(ARTEFACTS)/VST3/Hushwell.vst3 $(PREFIX_VST3)/
	cp -r $(ARTEFACTS)/LV2/Hushwell.lv2 $(PREFIX_LV2)/
	install -m 644 $(ARTEFACTS)/CLAP/Hushwell.clap $(PREFIX_CLAP)/Hushwell.clap
	install -m 755 $(ARTEFACTS)/Standalone/Hushwell $(PREFIX_BIN)/Hushwell
	install -m 755 $(BUILD_DIR)/tools/render/hushwell-render $(PREFIX_BIN)/hushwell-render
	install -m 755 packaging/pipewire/hushwell-microphone $(PREFIX_BIN)/hushwell-microphone
	install -D -m 644 packaging/pipewire/hushwell-microphone.conf $(PREFIX_DATA)/hushwell-microphone.conf
	install -m 644 $(BUILD_DIR)/microphone/microphone-presets.tsv $(PREFIX_DATA)/microphone-presets.tsv
	install -D -m 644 packaging/pipewire/hushwell-microphone.service $(PREFIX_UNIT)/hushwell-microphone.service
	@# The microphone's settings are the user's: written with the defaults only when there are none.
	@[ -e $(PREFIX_PIPEWIRE)/hushwell-microphone.conf ] || \
		install -D -m 644 packaging/pipewire/hushwell-microphone.conf $(PREFIX_PIPEWIRE)/hushwell-microphone.conf
	@echo "installed: $(PREFIX_VST3)/Hushwell.vst3 $(PREFIX_LV2)/Hushwell.lv2 $(PREFIX_CLAP)/Hushwell.clap $(PREFIX_BIN)/Hushwell $(PREFIX_BIN)/hushwell-render"
	@echo "           the PipeWire microphone: $(PREFIX_BIN)/hushwell-microphone (off until 'hushwell-microphone on'; docs/live-microphone.md)"

# The installed programs are found by name only when ~/.local/bin is on PATH.
path-hint: install
	@case ":$$PATH:" in \
		*":$(PREFIX_BIN):"*|*":$(PREFIX_BIN)/:"*) ;; \
		*) echo; \
		   echo "note: $(PREFIX_BIN) is not on your PATH, so 'hushwell-render' and 'Hushwell' are not found by name."; \
		   echo "      Add this line to ~/.profile (or ~/.bashrc), then open a new terminal:"; \
		   echo '      export PATH="$(PREFIX_BIN):$$PATH"' ;; \
	esac

# The 64-bit Windows VST3 and CLAP and their test programs, cross-built with mingw-w64 (docs/windows.md).
windows-configure: deps-test
	@echo "== the Windows image libraries (libpng, libjpeg), built once into $(WIN_BUILD_DIR)/deps"
	@$(PROGRESS) sh scripts/build-windows-deps.sh $(WIN_BUILD_DIR) $(WIN_TOOLCHAIN)
	@if [ ! -f $(WIN_BUILD_DIR)/build.ninja ]; then \
		echo "== configuring the Windows build (mingw-w64, Release) in $(WIN_BUILD_DIR)"; \
		$(PROGRESS) cmake -S . -B $(WIN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
			-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/$(WIN_TOOLCHAIN) -DHUSHWELL_WINDOWS_DEPS=$(abspath $(WIN_BUILD_DIR))/deps/prefix; \
	fi

windows: windows-configure
	@echo "== building for 64-bit Windows in $(WIN_BUILD_DIR): the VST3, the CLAP and their test programs"
	@$(PROGRESS) cmake --build $(WIN_BUILD_DIR) -j $(JOBS)
	@echo "windows: $(WIN_BUILD_DIR)/Hushwell_artefacts/Release/VST3/Hushwell.vst3 $(WIN_BUILD_DIR)/Hushwell_artefacts/Release/CLAP/Hushwell.clap"

windows-vst3: windows-configure
	@echo "== building the Windows VST3 and CLAP in $(WIN_BUILD_DIR)"
	@$(PROGRESS) cmake --build $(WIN_BUILD_DIR) -j $(JOBS) --target Hushwell_VST3 Hushwell_CLAP

# The release set, from the built binaries: builds what is missing, then packages it (docs/packaging.md).
dist: build-run windows-vst3
	@echo "== packaging the release into $(DIST_DIR)"
	rm -rf $(DIST_DIR)
	@$(PROGRESS) sh scripts/make-packages.sh $(BUILD_DIR) $(WIN_BUILD_DIR) $(DIST_DIR)

# Static analysis of the product's sources (core, dsp, gui, plugins) with the checks in .clang-tidy,
# over the build's compile_commands.json; the generated headers they include are built first.
lint: deps-test configure
	@echo "== clang-tidy over the product's sources"
	@$(PROGRESS) cmake --build $(BUILD_DIR) -j $(JOBS) --target hushwell_lint_prerequisites
	@$(PROGRESS) run-clang-tidy -p $(BUILD_DIR) -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
		'^$(CURDIR)/(core|dsp|gui|plugins)/.*[.](c|cpp)$$'

# The tests built with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of their own, and
# run there; tests/sanitizers/ holds the suppressions of faults inside JUCE and system libraries.
sanitize: deps-test
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
		echo "== configuring the sanitized build in $(SANITIZE_DIR)"; \
		$(PROGRESS) cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
			-DHUSHWELL_SANITIZE=ON -DHUSHWELL_BUILD_BENCHMARKS=OFF; \
	fi
	@echo "== building the sanitized tests (a first build compiles JUCE again and takes long)"
	@$(PROGRESS) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@echo "== running the tests under the sanitizers (not run: the tiers $(SANITIZE_SKIP_TIERS))"
	cd $(SANITIZE_DIR) && \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:suppressions=$(CURDIR)/tests/sanitizers/asan.supp \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp \
		ctest --output-on-failure -j $(JOBS) --timeout 900 -LE '$(SANITIZE_SKIP_TIERS)'

uninstall:
	rm -rf $(PREFIX_VST3)/Hushwell.vst3 $(PREFIX_LV2)/Hushwell.lv2
	-systemctl --user disable --now hushwell-microphone.service 2>/dev/null
	rm -f $(PREFIX_CLAP)/Hushwell.clap $(PREFIX_BIN)/Hushwell $(PREFIX_BIN)/hushwell-render $(PREFIX_BIN)/hushwell-microphone
	rm -f $(PREFIX_UNIT)/hushwell-microphone.service
	rm -rf $(PREFIX_DATA)
	@echo "removed the plug-ins and programs; presets stay in ~/.config/Tamo Audio, logs in ~/.local/state/Tamo Audio,"
	@echo "the microphone's settings in $(PREFIX_PIPEWIRE)/hushwell-microphone.conf"

clean:
	rm -rf $(BUILD_DIR) $(WIN_BUILD_DIR) $(DIST_DIR) $(SANITIZE_DIR)
