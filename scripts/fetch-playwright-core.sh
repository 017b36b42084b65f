#!/usr/bin/env bash
# Puts playwright-core (the browser driver, without browsers of its own) in
# .cache/npm/playwright-core, for the browser tests of `vorpdi serve`; they drive
# the distribution's chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/fetch-npm-package.sh playwright-core 1.66.1 \
  sha512-lP5efAl+gYWinAxY57w9Nmrx84KG5xTxwNkMp+wygEFVXHLLjSIoVqRqW0DgJlLcTdr4qOKjyiyMb3tLHxJBAg== \
  .cache/npm/playwright-core
