#!/usr/bin/env bash
# The backup text of the large demo studio: ours against node's JSON.stringify(doc, null, 2)
# on the same document, in the same run; also checks that the bytes are identical.
#   bench/business/compare-node.sh [build-dir]      (business_bench must be built)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/business/business_bench"
[ -x "$bench" ] || { echo "build business_bench first: cmake --build $build --target business_bench" >&2; exit 1; }
command -v node >/dev/null || { echo "node is not installed" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-document "$tmp/studio.json"
"$bench" --write-backup "$tmp/ours-backup.json"
node -e 'const fs = require("fs"); fs.writeFileSync(process.argv[2], JSON.stringify(JSON.parse(fs.readFileSync(process.argv[1], "utf8")), null, 2))' \
    "$tmp/studio.json" "$tmp/node-backup.json"
if cmp -s "$tmp/ours-backup.json" "$tmp/node-backup.json"; then echo "backup text: byte-identical to node"; else echo "backup text: DIFFERS from node" >&2; exit 1; fi
"$bench" --benchmark_filter='^BM_BackupText$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json > "$tmp/ours.json" 2>/dev/null

node - "$tmp/studio.json" "$tmp/ours.json" <<'JS'
const fs = require('fs');
const [file, oursFile] = process.argv.slice(2);
const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
for (let i = 0; i < 3; i++) JSON.stringify(doc, null, 2);
const runs = [];
for (let i = 0; i < 9; i++) {
  const t0 = process.hrtime.bigint();
  JSON.stringify(doc, null, 2);
  runs.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
const nodeMs = runs.sort((a, b) => a - b)[runs.length >> 1];
let oursMs = NaN;
for (const b of JSON.parse(fs.readFileSync(oursFile, 'utf8')).benchmarks)
  if (b.aggregate_name === 'median') oursMs = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
console.log(`backup text: ours ${oursMs.toFixed(1)} ms, node ${nodeMs.toFixed(1)} ms, ours/node ${(oursMs / nodeMs).toFixed(2)}`);
JS
