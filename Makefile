# Front door. CMake presets do the work; scripts/ hold the longer recipes. See README.md.
PAYLOAD ?=
EXE ?=
VERIFY ?=
EXTRACT ?=
ELEVATE ?=
DPI ?=
SIGN_CERT ?=
SIGN_KEY ?=
# Relative paths are taken from where make was started.
from := $(or $(PWD),$(CURDIR))

.PHONY: all deps tools host win32 win64 installer test unit-host e2e fuzz demo inspect release \
        kit bench bench-kit clean

all: installer

deps:
	@scripts/deps

# The host build's tools alone: what building an installer needs. Quiet unless it fails.
tools:
	@OPRAVA_DEPS_QUIET=1 scripts/deps
	@mkdir -p build && cmake --preset host >build/tools-build.log 2>&1 && \
	  cmake --build --preset host --target mkform mkicon pefinish oprava-kit >>build/tools-build.log 2>&1 || \
	  { cat build/tools-build.log; exit 1; }

host: deps
	@cmake --preset host >/dev/null
	@cmake --build --preset host

# Whole cross trees, tests included, with the sample payload.
win32 win64: host
	@cmake --preset $@ -DOPRAVA_PAYLOAD= -DOPRAVA_ELEVATE=OFF >/dev/null
	@cmake --build --preset $@

installer: tools
	@OPRAVA_FROM="$(from)" ELEVATE="$(ELEVATE)" scripts/installer "$(PAYLOAD)"

test: deps
	@scripts/test

unit-host: host
	@scripts/run-unit-tests host

e2e: deps
	@scripts/test --e2e-only

fuzz: deps
	@scripts/fuzz 30

# The installer of this machine's Wine flavour (sample payload), then the demo on it.
demo: tools
	@f=$$(scripts/flavour); cmake --preset $$f -DOPRAVA_PAYLOAD= -DOPRAVA_ELEVATE=OFF >/dev/null && \
	  cmake --build --preset $$f --target Oprava wine_driver >build/$$f-demo-build.log && \
	  DPI="$(DPI)" scripts/demo

inspect: tools
	@OPRAVA_FROM="$(from)" scripts/inspect "$(EXE)" "$(VERIFY)" "$(EXTRACT)"

# Without PAYLOAD= the release refuses at once, before any build.
release: $(if $(PAYLOAD),tools)
	@OPRAVA_FROM="$(from)" ELEVATE="$(ELEVATE)" SIGN_CERT="$(SIGN_CERT)" SIGN_KEY="$(SIGN_KEY)" \
	  scripts/release "$(PAYLOAD)"

# The maintainer's kit: build/kit/ and build/oprava-kit.zip.
kit: tools
	@scripts/kit

bench: deps
	@scripts/bench

# The kit's pack time alone.
bench-kit: deps
	@scripts/bench --kit

clean:
	rm -rf build
