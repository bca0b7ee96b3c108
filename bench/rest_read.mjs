// Benchmark: the payments page's read — 200 payments with their tenant's and property's names
// (`*, tenants(name), properties(name)`, latest due date first) — through the real supabase-js
// client against the local data service, compared with the same rows read directly from SQLite
// in-process (and through the REST engine in-process, without HTTP). Prints medians.
//
//   node bench/rest_read.mjs [runs]
// Needs a build: DOMIVEL_DATASERVICE_BIN (default build/dataservice/domivel-dataservice) and
// DOMIVEL_REST_BENCH_BIN (default build/dataservice/rest/domivel_rest_bench).
import { execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import { signedInClient, startService, stopService } from '../dataservice/tests/conformance/harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.argv[2] ?? 300);
const rows = 200;
const benchBin = process.env.DOMIVEL_REST_BENCH_BIN ?? join(root, 'build/dataservice/rest/domivel_rest_bench');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const service = await startService();
try {
  const { client, user } = await signedInClient(service);
  const { data: property } = await client
    .from('properties')
    .insert([{ name: 'Résidence du Plateau', type: 'Appartement', address: 'Dakar', units: rows, user_id: user.id }])
    .select()
    .single();
  const { data: tenants, error: tenantError } = await client
    .from('tenants')
    .insert(Array.from({ length: rows }, (_, i) => ({ name: `Locataire ${i}`, property_id: property.id, rent_amount: 150000, user_id: user.id })))
    .select('id');
  if (tenantError) throw new Error(tenantError.message);
  const { error: paymentError } = await client.from('payments').insert(
    tenants.map((t, i) => ({
      tenant_id: t.id, property_id: property.id, amount: 150000, status: 'pending', user_id: user.id,
      due_date: `2026-${String((i % 12) + 1).padStart(2, '0')}-05`,
    })),
  );
  if (paymentError) throw new Error(paymentError.message);

  const read = () =>
    client.from('payments').select('*, tenants(name), properties(name)').order('due_date', { ascending: false });
  for (let i = 0; i < 20; i++) await read();
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    const { data, error } = await read();
    times.push(performance.now() - start);
    if (error || data.length !== rows || data[0].tenants === null) throw new Error('unexpected answer');
  }
  const client_ms = median(times);

  const inProcess = JSON.parse(execFileSync(benchBin, [String(rows), String(runs)], { encoding: 'utf8' }));
  const direct_ms = inProcess.direct_sqlite_us / 1000;
  const engine_ms = inProcess.engine_us / 1000;
  console.log(`payments read, ${rows} rows with two embedded names, median of ${runs} runs:`);
  console.log(`  supabase-js over HTTP      ${client_ms.toFixed(3)} ms`);
  console.log(`  REST engine in-process     ${engine_ms.toFixed(3)} ms`);
  console.log(`  SQLite directly (a join)   ${direct_ms.toFixed(3)} ms`);
  console.log(`  ratio client / SQLite      ${(client_ms / direct_ms).toFixed(1)}x`);
  console.log(`  ratio engine / SQLite      ${(engine_ms / direct_ms).toFixed(1)}x`);
} finally {
  await stopService(service);
}
