#!/usr/bin/env bash
# scripts/check-includes on a small tree with one include of each kind that breaks the order, beside includes that
# keep it: it names every break with its file and line, nothing else, and fails; notes without the order stop it.
set -uo pipefail
cd "$(dirname "$0")/fixture"
check=../../../scripts/check-includes
notes=../../../docs/architecture.md
failed=0

output=$(bash "$check" src "$notes")
status=$?
if [ "$status" -ne 1 ]; then
    echo "a tree that breaks the order: status $status, not 1" >&2
    failed=1
fi
if ! diff -u ../expected.txt - <<<"$output" >&2; then
    echo "a tree that breaks the order: the report differs from ../expected.txt" >&2
    failed=1
fi

bash "$check" src /dev/null >/dev/null 2>&1
status=$?
if [ "$status" -ne 2 ]; then
    echo "notes without the order: status $status, not 2" >&2
    failed=1
fi
exit "$failed"
