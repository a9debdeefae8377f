// The DuckDB side of bench/end_to_end: the same generated data as pandas_side.py (DuckDB does
// not read .dta, so there is no "use"; it reads the Parquet file that Quobel wrote) and the
// same operations, each run on THREADS threads. Needs the npm package @duckdb/node-api.
// Usage: node duckdb_side.mjs ROWS RUNS THREADS FOLDER; prints "RESULT <name> <seconds>",
// medians of RUNS. ONLY (a comma-separated list of names) restricts the operations.
import { DuckDBInstance } from '@duckdb/node-api';

const n = Number(process.argv[2] ?? 10000000);
const runs = Number(process.argv[3] ?? 5);
const threads = String(process.argv[4] ?? 15);
const folder = process.argv[5] ?? '.';
const only = new Set((process.env.ONLY ?? '').split(',').filter((s) => s));

const instance = await DuckDBInstance.create(':memory:', { threads });
const db = await instance.connect();
const hashed = (count) =>
  `SELECT i, (i * 2654435761 + 12345) % 4294967296 AS h FROM range(${count}) r(i)`;
await db.run(`CREATE TABLE t AS
  WITH rows AS (${hashed(n)})
  SELECT i AS row, CAST(h % 100 + 1 AS INTEGER) AS id1,
         CAST((h >> 7) % 100000 + 1 AS INTEGER) AS id2,
         CAST(h % 10007 AS DOUBLE) / 100.0 AS v1,
         CAST((h >> 3) % 2001 AS DOUBLE) / 10.0 - 100.0 AS v2
  FROM rows ORDER BY i`);
await db.run(`CREATE TABLE keys AS
  SELECT CAST(j AS INTEGER) AS id2, CAST(j AS DOUBLE) / 7.0 AS w FROM range(1, 100001) r(j)`);
await db.run(`CREATE TABLE dense AS
  WITH rows AS (${hashed(n)})
  SELECT i AS row, CAST((i * 7919) % ${n} + 1 AS INTEGER) AS id,
         CAST(h % 100 + 1 AS INTEGER) AS id1,
         CAST(((h >> 7) % 100000 + 1) % 10 AS TINYINT) AS g10,
         CAST(h % 10007 AS DOUBLE) / 100.0 AS v1
  FROM rows ORDER BY i`);
await db.run(`CREATE TABLE ids AS
  SELECT CAST(j AS INTEGER) AS id, CAST(j AS DOUBLE) / 7.0 AS w FROM range(1, ${n + 1}) r(j)`);
await db.run(`CREATE TABLE ts AS
  WITH rows AS (${hashed(1000000)})
  SELECT CAST(i + 1 AS INTEGER) AS t, CAST(h % 10007 AS DOUBLE) / 100.0 AS y
  FROM rows ORDER BY i`);
await db.run(`CREATE TABLE tx AS
  WITH rows AS (${hashed(1000000)})
  SELECT i AS row, 'id' || CAST(h % 99991 AS VARCHAR) || repeat('x', CAST(h % 5 AS INTEGER)) AS name
  FROM rows ORDER BY i`);

const stats = (c) =>
  `count(${c}), avg(${c}), stddev_samp(${c}), min(${c}), max(${c})`;
const percentiles = '[0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99]';
// A query is kept as a table; a statement of its own (COPY) runs as it is.
const cases = [
  ['sort', 'SELECT * FROM t ORDER BY id2, v1, row'],
  ['collapse_100k', 'SELECT id2, avg(v1) AS v1 FROM t GROUP BY id2 ORDER BY id2'],
  ['collapse_100', 'SELECT id1, avg(v1) AS v1 FROM t GROUP BY id1 ORDER BY id1'],
  ['merge_m1', `SELECT coalesce(t.id2, k.id2) AS id2, t.id1, t.v1, t.v2, k.w,
                  CASE WHEN k.id2 IS NULL THEN 1 WHEN t.id2 IS NULL THEN 2 ELSE 3 END AS _merge
                FROM t FULL OUTER JOIN keys k ON t.id2 = k.id2
                ORDER BY coalesce(t.id2, k.id2), t.row`],
  ['generate', 'SELECT *, CASE WHEN v2 > 0 THEN 2 * v1 + 1 END AS y FROM t'],
  ['merge_11', `SELECT coalesce(d.id, k.id) AS id, d.id1, d.g10, d.v1, k.w,
                  CASE WHEN k.id IS NULL THEN 1 WHEN d.id IS NULL THEN 2 ELSE 3 END AS _merge
                FROM dense d FULL OUTER JOIN ids k ON d.id = k.id
                ORDER BY coalesce(d.id, k.id)`],
  ['egen_group', 'SELECT *, dense_rank() OVER (ORDER BY id1, id2) AS g FROM t'],
  ['tssmooth', `SELECT *, avg(y) OVER (ORDER BY t ROWS BETWEEN 2 PRECEDING AND 2 FOLLOWING) AS s
                FROM ts`],
  ['tssmooth_wide', `SELECT *, avg(y) OVER (ORDER BY t ROWS BETWEEN 100 PRECEDING AND
                     100 FOLLOWING) AS s FROM ts`],
  ['use_parquet', `SELECT * FROM read_parquet('${folder}/data.parquet')`],
  ['save_parquet', `COPY (SELECT id1, id2, v1, v2 FROM t) TO '${folder}/duck_out.parquet'
                    (FORMAT parquet)`],
  ['text_generate', `SELECT *, upper(substr(name, 2, 3)) || CAST(length(name) AS VARCHAR) AS s
                     FROM tx`],
  ['summarize', `SELECT ${['id1', 'id2', 'v1', 'v2'].map(stats).join(', ')} FROM t`],
  ['tab1', 'SELECT id1, count(*) FROM t GROUP BY id1 ORDER BY id1'],
  ['tab2', 'SELECT id1, g10, count(*) FROM dense GROUP BY id1, g10 ORDER BY id1, g10'],
  ['detail', `SELECT quantile_cont(v1, ${percentiles}), count(v1), avg(v1), stddev_samp(v1),
                var_samp(v1), skewness(v1), kurtosis(v1), min(v1), max(v1) FROM t`],
];
for (const [name, query] of cases) {
  if (only.size && !only.has(name)) continue;
  const statement = query.startsWith('COPY') ? query : `CREATE TABLE result AS ${query}`;
  const seconds = [];
  for (let r = 0; r < runs; r++) {
    await db.run('DROP TABLE IF EXISTS result');
    const start = performance.now();
    await db.run(statement);
    seconds.push((performance.now() - start) / 1000);
  }
  seconds.sort((a, b) => a - b);
  console.log(`RESULT ${name} ${seconds[Math.floor(runs / 2)].toFixed(4)}`);
}
