#!/usr/bin/env bash
# Compares our document load / one-lesson change / stringify / pretty form with node's
# JSON.parse, spread-copy change, JSON.stringify and JSON.stringify(doc, null, 2) on the
# same large demo studio.
#   bench/compare-node.sh [build-dir]      (document_bench must be built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/document_bench"
[ -x "$bench" ] || { echo "build document_bench first: cmake --build $build --target document_bench" >&2; exit 1; }
command -v node >/dev/null || { echo "node is not installed" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$bench" --write-document "$tmp/large.json" > "$tmp/write.txt"
lesson_id="$(grep -o '[0-9]*$' "$tmp/write.txt")"
"$bench" --benchmark_filter='^BM_(Load|ChangeOneLesson|Stringify|StringifyPretty)$' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json > "$tmp/ours.json" 2>/dev/null

node - "$tmp/large.json" "$lesson_id" "$tmp/ours.json" <<'JS'
const fs = require('fs');
const [file, idText, oursFile] = process.argv.slice(2);
const text = fs.readFileSync(file, 'utf8');
const id = Number(idText);

// Median wall and CPU time in ms of fn over repeated runs (after a warm-up), at least
// 5 runs and 1 s. CPU time is the whole process's (node's GC helper threads included);
// it is the steadier figure when other programs share the machine.
function time(fn) {
  for (let i = 0; i < 3; i++) fn();
  const wall = [], cpu = [];
  const start = process.hrtime.bigint();
  while (wall.length < 5 || (wall.length < 200 && Number(process.hrtime.bigint() - start) < 1e9)) {
    const c0 = process.cpuUsage();
    const t0 = process.hrtime.bigint();
    fn();
    wall.push(Number(process.hrtime.bigint() - t0) / 1e6);
    const c = process.cpuUsage(c0);
    cpu.push((c.user + c.system) / 1e3);
  }
  const median = xs => xs.sort((a, b) => a - b)[xs.length >> 1];
  return { wall: median(wall), cpu: median(cpu) };
}

let sink;
const doc = JSON.parse(text);
const node = {
  load: time(() => { sink = JSON.parse(text); }),
  // The change the way a page writes it: a spread copy of the document with a new
  // lessons list in which one lesson is a spread copy.
  change: time(() => {
    sink = { ...doc, lessons: doc.lessons.map(l => l.id === id ? { ...l, status: 'done', paid: true } : l) };
  }),
  changeIndexed: time(() => {
    const i = doc.lessons.findIndex(l => l.id === id);
    const lessons = doc.lessons.slice();
    lessons[i] = { ...lessons[i], status: 'done', paid: true };
    sink = { ...doc, lessons };
  }),
  stringify: time(() => { sink = JSON.stringify(doc); }),
  pretty: time(() => { sink = JSON.stringify(doc, null, 2); }),
};

const ours = {};
for (const b of JSON.parse(fs.readFileSync(oursFile, 'utf8')).benchmarks) {
  if (b.aggregate_name !== 'median') continue;
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
  ours[b.run_name] = { wall: b.real_time * scale, cpu: b.cpu_time * scale };
}

const faster = (a, b) => (a.cpu <= b.cpu ? a : b);
const rows = [
  ['load (parse + merge)', ours.BM_Load, node.load],
  ['change one lesson', ours.BM_ChangeOneLesson, faster(node.change, node.changeIndexed)],
  ['stringify', ours.BM_Stringify, node.stringify],
  ['pretty (null, 2)', ours.BM_StringifyPretty, node.pretty],
];
const f = (x, w) => x.toFixed(2).padStart(w);
console.log(`document: ${(text.length / 1e6).toFixed(1)} M characters, ${doc.lessons.length} lessons`);
console.log('                        ---------- CPU ms ----------   ---------- wall ms ---------');
console.log('step                        ours      node  ours/node       ours      node  ours/node');
for (const [name, o, n] of rows)
  console.log(`${name.padEnd(22)} ${f(o.cpu, 9)} ${f(n.cpu, 9)} ${f(o.cpu / n.cpu, 10)} ${f(o.wall, 10)} ${f(n.wall, 9)} ${f(o.wall / n.wall, 10)}`);
console.log(`(node change, CPU: map ${node.change.cpu.toFixed(2)} ms, findIndex + slice ${node.changeIndexed.cpu.toFixed(2)} ms; the faster is compared)`);
JS
