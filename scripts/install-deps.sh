#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# The only place in the project that installs packages.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root (apt-get install)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  ca-certificates build-essential g++ cmake make pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libsqlite3-dev nlohmann-json3-dev \
  libssl-dev openssl libengine-gost-openssl libp11-kit-dev \
  libcurl4-openssl-dev \
  libqpdf-dev qpdf poppler-utils \
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core mupdf-tools \
  qt6-base-dev qt6-tools-dev qt6-l10n-tools libpoppler-qt6-dev clang-format \
  clang libclang-rt-dev ccache \
  scdoc dpkg-dev fakeroot file lintian man-db groff-base \
  >/dev/null
