#!/bin/sh
# Installs the Debian packages the build needs, only those that are missing.
# Runs apt-get as root, or through sudo otherwise.
#   install-deps.sh [PACKAGE...]
# Packages given as arguments are needed as well: those of a make target that
# needs more than the build (make check-sanitizers, make fuzz).
set -eu

# python3-pil and fonts-dejavu-core draw the About box's pictures, with
# Debian's own /usr/bin/python3; chromium, chromium-driver and python3-selenium
# run the tests of zarik-host serve's page with it. zarik-host serve's server is
# Boost.Beast on Boost.Asio, header-only (libboost-dev), for both builds. The
# host reads DXF drawings itself (platform/host/scenario/dxf/); the test
# drawings are made, and the drawings it writes read back, with python3-ezdxf;
# the host's pictures and page of drawings are compared with ezdxf's own
# rendering (python3-matplotlib), the pictures rasterised with python3-cairosvg.
# The scenario files are checked against their JSON Schema
# (docs/scenario.schema.json) with python3-jsonschema, and the JUnit XML of
# zarik-host test is read back with python3-junitparser.
packages="cmake make g++ g++-multilib googletest nlohmann-json3-dev libstb-dev libcli11-dev
g++-mingw-w64-i686-posix binutils-mingw-w64-i686 python3 python3-pil fonts-dejavu-core
chromium chromium-driver python3-selenium libboost-dev python3-ezdxf python3-matplotlib python3-cairosvg
python3-jsonschema python3-junitparser wine wine32:i386 $*"

missing=""
for p in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done

[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "install-deps: missing packages:$missing; run as root or install sudo" >&2
    exit 1
fi

echo "install-deps: installing$missing" >&2
# wine32 is an i386 package: its architecture must be known to dpkg first.
case " $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
    *" i386 "*) ;;
    *) $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null
