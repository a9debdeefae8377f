// The DuckDB side of bench/end_to_end, on all threads: the same generated data as
// pandas_side.py (DuckDB does not read .dta, so there is no "use") and the same operations.
// Needs the npm package @duckdb/node-api. Prints "RESULT <name> <seconds>", medians of RUNS.
import { DuckDBInstance } from '@duckdb/node-api';

const n = Number(process.argv[2] ?? 10000000);
const runs = Number(process.argv[3] ?? 5);

const instance = await DuckDBInstance.create(':memory:');
const db = await instance.connect();
await db.run(`CREATE TABLE t AS
  WITH rows AS (SELECT i, (i * 2654435761 + 12345) % 4294967296 AS h FROM range(${n}) r(i))
  SELECT i AS row, CAST(h % 100 + 1 AS INTEGER) AS id1,
         CAST((h >> 7) % 100000 + 1 AS INTEGER) AS id2,
         CAST(h % 10007 AS DOUBLE) / 100.0 AS v1,
         CAST((h >> 3) % 2001 AS DOUBLE) / 10.0 - 100.0 AS v2
  FROM rows ORDER BY i`);
await db.run(`CREATE TABLE keys AS
  SELECT CAST(j AS INTEGER) AS id2, CAST(j AS DOUBLE) / 7.0 AS w FROM range(1, 100001) r(j)`);

const cases = [
  ['sort', 'SELECT * FROM t ORDER BY id2, v1, row'],
  ['collapse_100k', 'SELECT id2, avg(v1) AS v1 FROM t GROUP BY id2 ORDER BY id2'],
  ['collapse_100', 'SELECT id1, avg(v1) AS v1 FROM t GROUP BY id1 ORDER BY id1'],
  ['merge_m1', `SELECT coalesce(t.id2, k.id2) AS id2, t.id1, t.v1, t.v2, k.w,
                  CASE WHEN k.id2 IS NULL THEN 1 WHEN t.id2 IS NULL THEN 2 ELSE 3 END AS _merge
                FROM t FULL OUTER JOIN keys k ON t.id2 = k.id2
                ORDER BY coalesce(t.id2, k.id2), t.row`],
  ['generate', 'SELECT *, CASE WHEN v2 > 0 THEN 2 * v1 + 1 END AS y FROM t'],
];
for (const [name, query] of cases) {
  const seconds = [];
  for (let r = 0; r < runs; r++) {
    await db.run('DROP TABLE IF EXISTS result');
    const start = performance.now();
    await db.run(`CREATE TABLE result AS ${query}`);
    seconds.push((performance.now() - start) / 1000);
  }
  seconds.sort((a, b) => a - b);
  console.log(`RESULT ${name} ${seconds[Math.floor(runs / 2)].toFixed(4)}`);
}
