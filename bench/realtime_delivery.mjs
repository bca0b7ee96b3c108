// Benchmark: how soon a committed change reaches a realtime subscriber. A signed-in client
// listens on the dashboard's channel (inserts into notifications) and inserts its own
// notifications one at a time through /rest; each sample runs from just before the insert call to
// the subscriber's callback, so it holds the insert's HTTP round trip and commit as well as the
// delivery. The insert's own round trip (until its answer arrives) is measured in the same
// samples: the answer and the change message both leave the service once the commit is done, so
// "answer to callback" is how far delivery trails the answer (negative when it comes first). A
// bare WebSocket round trip to the service (a heartbeat and its reply on the same kind of
// socket) is measured beside them for scale. Prints medians and p99.
// (commit_timestamp is not used: it has millisecond resolution.)
//
//   node --experimental-websocket bench/realtime_delivery.mjs [inserts]
// Needs a build: DOMIVEL_DATASERVICE_BIN (default build/dataservice/domivel-dataservice).
import { performance } from 'node:perf_hooks';
import { signedInClient, startService, stopService } from '../dataservice/tests/conformance/harness.mjs';

const inserts = Number(process.argv[2] ?? 1000);
const warmup = 50;

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const figures = (values) => ({ median_ms: round(quantile(values, 0.5)), p99_ms: round(quantile(values, 0.99)) });
const round = (ms) => Math.round(ms * 1000) / 1000;

if (!globalThis.WebSocket) throw new Error('run with node --experimental-websocket (or Node.js 22+)');

const service = await startService();
try {
  const { client, user } = await signedInClient(service);
  let arrived = null;
  await new Promise((resolve, reject) => {
    client
      .channel('recent-notifications')
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'notifications' }, (change) => arrived?.(change))
      .subscribe((status, error) => {
        if (status === 'SUBSCRIBED') resolve();
        else if (status !== 'CLOSED') reject(error ?? new Error(status));
      });
  });

  const toCallback = [];
  const toAnswer = [];
  const answerToCallback = [];
  for (let i = 0; i < warmup + inserts; i++) {
    const title = `Notification ${i}`;
    const delivered = new Promise((resolve) => {
      arrived = (change) => {
        if (change.new.title === title) resolve(performance.now());
      };
    });
    const start = performance.now();
    const { error } = await client.from('notifications').insert([{ user_id: user.id, title }]);
    const answered = performance.now();
    if (error) throw new Error(error.message);
    const called = await delivered;
    if (i >= warmup) {
      toCallback.push(called - start);
      toAnswer.push(answered - start);
      answerToCallback.push(called - answered);
    }
  }
  await client.removeAllChannels();
  client.realtime.disconnect();

  // The bare WebSocket round trip on loopback, to the same service.
  const socket = new WebSocket(`${service.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${service.anonKey}&vsn=2.0.0`);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = reject;
  });
  const roundTrips = [];
  let replied = null;
  socket.onmessage = () => replied?.(performance.now());
  for (let i = 0; i < warmup + inserts; i++) {
    const reply = new Promise((resolve) => {
      replied = resolve;
    });
    const start = performance.now();
    socket.send(JSON.stringify([null, String(i), 'phoenix', 'heartbeat', {}]));
    const end = await reply;
    if (i >= warmup) roundTrips.push(end - start);
  }
  socket.close();

  const delivery = figures(toCallback);
  const bare = figures(roundTrips);
  console.log(JSON.stringify({
    inserts,
    insert_call_to_callback: delivery,
    insert_call_to_answer: figures(toAnswer),
    insert_answer_to_callback: figures(answerToCallback),
    bare_websocket_round_trip: bare,
    insert_to_callback_median_over_bare_round_trip: Math.round((delivery.median_ms / bare.median_ms) * 10) / 10,
  }, null, 2));
} finally {
  await stopService(service);
}
