// The change feed (/realtime/v1/websocket), driven by the real supabase-js client: the page's two
// notification channels, every kind of change, who receives what, the scheduled job's changes,
// leaving, and token changes.
//
// Node 20 has WebSocket only behind a flag: run with `node --experimental-websocket --test`.
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  anonClient,
  makeClient,
  serviceClient,
  signedInClient,
  startService,
  stopService,
} from './harness.mjs';

const waitLimitMs = 5000;

/** Subscribes and resolves once SUBSCRIBED; rejects with the client's error otherwise. */
function subscribe(channel, onStatus = () => {}) {
  return new Promise((resolve, reject) => {
    channel.subscribe((status, error) => {
      onStatus(status, error);
      if (status === 'SUBSCRIBED') resolve(channel);
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(error ?? new Error(status));
    });
  });
}

/** Resolves once `ready()` holds; fails after the wait limit. */
async function until(ready, what) {
  const deadline = Date.now() + waitLimitMs;
  while (!ready()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(10);
  }
}

/** Disconnects a client's socket when the test ends, so nothing keeps reconnecting. */
function closeAfter(t, client) {
  t.after(async () => {
    await client.removeAllChannels();
    client.realtime.disconnect();
  });
  return client;
}

/** The page's dashboard channel: inserts into notifications, no filter. */
function recentNotifications(client, received) {
  return client
    .channel('recent-notifications')
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'notifications' }, (change) => received.push(change));
}

/** The page's notification centre channel: every event of the user's notifications. */
function userNotifications(client, userId, received) {
  return client
    .channel('notifications')
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: 'notifications', filter: `user_id=eq.${userId}` },
      (change) => received.push(change),
    );
}

function signToken(claims, secret) {
  const part = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
  const body = `${part({ alg: 'HS256', typ: 'JWT' })}.${part(claims)}`;
  return `${body}.${createHmac('sha256', secret).update(body).digest('base64url')}`;
}

async function notify(client, userId, title) {
  const { data, error } = await client.from('notifications').insert([{ user_id: userId, title }]).select().single();
  assert.equal(error, null);
  return data;
}

describe('change feed', () => {
  let service;
  let admin;
  let alice;
  let bob;

  before(async () => {
    service = await startService();
    admin = serviceClient(service);
    alice = await signedInClient(service, { fullName: 'Alice' });
    bob = await signedInClient(service, { fullName: 'Bob' });
  });

  after(async () => {
    await stopService(service);
  });

  test('the dashboard channel carries inserts, and only the account’s own rows', async (t) => {
    const toAlice = [];
    const toBob = [];
    await subscribe(recentNotifications(closeAfter(t, alice.client), toAlice));
    await subscribe(recentNotifications(closeAfter(t, bob.client), toBob));

    const mine = await notify(alice.client, alice.user.id, 'Nouvelle réservation');
    await notify(admin, bob.user.id, 'Pour Bob');
    await until(() => toAlice.length >= 1 && toBob.length >= 1, 'both inserts');
    // Changes arrive in commit order: had Bob been sent Alice's row, it would be here already.
    await notify(admin, alice.user.id, 'Paiement reçu');
    await until(() => toAlice.length >= 2, 'the second insert');

    assert.deepEqual(toBob.map((c) => c.new.title), ['Pour Bob']);
    assert.deepEqual(toAlice.map((c) => c.new.title), ['Nouvelle réservation', 'Paiement reçu']);
    const [first] = toAlice;
    assert.equal(first.eventType, 'INSERT');
    assert.equal(first.schema, 'public');
    assert.equal(first.table, 'notifications');
    assert.deepEqual(first.old, {});
    assert.deepEqual(first.new, mine); // the row exactly as /rest returns it, booleans included
    assert.equal(first.new.read, false);
    assert.match(first.commit_timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  test('the notification centre channel carries insert, update and delete with new and old rows', async (t) => {
    const received = [];
    const client = closeAfter(t, alice.client);
    await subscribe(userNotifications(client, alice.user.id, received));

    const row = await notify(client, alice.user.id, 'Contrat bientôt terminé');
    assert.equal((await client.from('notifications').update({ read: true }).eq('id', row.id)).error, null);
    assert.equal((await client.from('notifications').delete().eq('id', row.id)).error, null);
    await until(() => received.length >= 3, 'three changes');

    assert.deepEqual(received.map((c) => c.eventType), ['INSERT', 'UPDATE', 'DELETE']);
    const [inserted, updated, deleted] = received;
    assert.equal(inserted.new.id, row.id);
    assert.equal(updated.old.read, false);
    assert.equal(updated.new.read, true);
    assert.equal(updated.new.id, row.id);
    assert.deepEqual(deleted.new, {});
    assert.equal(deleted.old.id, row.id);
    assert.equal(deleted.old.title, 'Contrat bientôt terminé');
  });

  test('a filter on another account’s id yields nothing, even for the service’s own writes', async (t) => {
    const spying = [];
    const own = [];
    const client = closeAfter(t, bob.client);
    await subscribe(userNotifications(client, alice.user.id, spying));
    await subscribe(
      client
        .channel('own')
        .on('postgres_changes', { event: '*', schema: 'public', table: 'notifications' }, (c) => own.push(c)),
    );
    await notify(admin, alice.user.id, 'Échéance dépassée');
    await notify(admin, bob.user.id, 'Marqueur');
    await until(() => own.length >= 1, 'Bob’s own row');
    assert.deepEqual(spying, []);
    assert.deepEqual(own.map((c) => c.new.title), ['Marqueur']);
  });

  test('removeChannel ends CLOSED and stops delivery', async (t) => {
    const statuses = [];
    const removed = [];
    const kept = [];
    const client = closeAfter(t, alice.client);
    const channel = await subscribe(recentNotifications(client, removed), (status) => statuses.push(status));
    await subscribe(
      client
        .channel('kept')
        .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'notifications' }, (c) => kept.push(c)),
    );

    assert.equal(await client.removeChannel(channel), 'ok');
    assert.deepEqual(statuses, ['SUBSCRIBED', 'CLOSED']);
    await notify(client, alice.user.id, 'Après le départ');
    await until(() => kept.length >= 1, 'the insert on the kept channel');
    assert.deepEqual(removed, []);
  });

  test('a new token for the channels keeps delivery going', async (t) => {
    // A second session of the same account: signing in again swaps the token of every channel.
    const client = closeAfter(t, anonClient(service));
    const signedIn = await client.auth.signInWithPassword({ email: alice.email, password: alice.password });
    assert.equal(signedIn.error, null);
    const received = [];
    const statuses = [];
    await subscribe(userNotifications(client, alice.user.id, received), (status) => statuses.push(status));

    const again = await client.auth.signInWithPassword({ email: alice.email, password: alice.password });
    assert.equal(again.error, null);
    assert.notEqual(again.data.session.access_token, signedIn.data.session.access_token);
    await until(() => client.realtime.accessTokenValue === again.data.session.access_token, 'the token swap');

    await notify(admin, alice.user.id, 'Après le changement de jeton');
    await until(() => received.length >= 1, 'delivery after the swap');
    assert.equal(received[0].new.title, 'Après le changement de jeton');
    assert.deepEqual(statuses, ['SUBSCRIBED']); // a refused token would have closed the channel
  });

  test('a token that is not valid is refused at join, and ends a joined channel', async (t) => {
    const expired = signToken(
      {
        sub: alice.user.id, role: 'authenticated', aud: 'authenticated', session_id: 'ended',
        iat: Math.floor(Date.now() / 1000) - 7200, exp: Math.floor(Date.now() / 1000) - 3600,
      },
      service.jwtSecret,
    );
    const forged = signToken(
      { sub: alice.user.id, role: 'authenticated', exp: Math.floor(Date.now() / 1000) + 3600 },
      'not-the-secret',
    );
    for (const [token, reason] of [['not-a-token', /invalid token/i], [expired, /expired/i], [forged, /invalid token/i]]) {
      const client = closeAfter(t, makeClient(service, service.anonKey, { accessToken: async () => token }));
      // Fetch the token first: a join sent before the client has one carries none (and counts
      // as the API key's role, which reads nothing).
      await client.realtime.setAuth();
      const channel = recentNotifications(client, []);
      await assert.rejects(subscribe(channel), reason);
      await client.removeChannel(channel);
    }

    // A channel joined with a good token is closed when it is handed a bad one.
    let token = alice.session.access_token;
    const client = closeAfter(t, makeClient(service, service.anonKey, { accessToken: async () => token }));
    const statuses = [];
    const system = [];
    const channel = recentNotifications(client, []).on('system', {}, (message) => system.push(message));
    await subscribe(channel, (status) => statuses.push(status));
    token = 'not-a-token';
    await client.realtime.setAuth();
    await until(() => statuses.includes('CLOSED'), 'the channel to close');
    assert.equal(system.at(-1).status, 'error');
    assert.match(system.at(-1).message, /invalid token/i);
  });

  test('the socket refuses a wrong API key and answers heartbeats', async () => {
    const refused = new WebSocket(`${service.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=wrong&vsn=2.0.0`);
    await new Promise((resolve) => {
      refused.onerror = resolve;
      refused.onopen = () => resolve(assert.fail('a wrong API key was accepted'));
    });

    const socket = new WebSocket(`${service.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${service.anonKey}&vsn=2.0.0`);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = reject;
    });
    const replies = [];
    socket.onmessage = (event) => replies.push(JSON.parse(event.data));
    socket.send(JSON.stringify([null, '1', 'phoenix', 'heartbeat', {}]));
    socket.send('not a frame');
    socket.send(JSON.stringify([null, '2', 'realtime:unknown', 'broadcast', {}]));
    await until(() => replies.length >= 2, 'two replies');
    assert.deepEqual(replies[0], [null, '1', 'phoenix', 'phx_reply', { status: 'ok', response: {} }]);
    assert.deepEqual(replies[1], [null, '2', 'realtime:unknown', 'phx_reply', { status: 'error', response: { reason: 'unmatched topic' } }]);
    socket.close();
  });
});

describe('changes made by the scheduled job', () => {
  let service;

  before(async () => {
    service = await startService({ env: { DOMIVEL_JOB_INTERVAL_SECONDS: '1' } });
  });

  after(async () => {
    await stopService(service);
  });

  test('a payment the job marks overdue, and its notification, arrive', async (t) => {
    const alice = await signedInClient(service, { fullName: 'Alice' });
    const client = closeAfter(t, alice.client);
    const received = [];
    await subscribe(
      client
        .channel('overdue')
        .on('postgres_changes', { event: 'UPDATE', schema: 'public', table: 'payments', filter: `user_id=eq.${alice.user.id}` }, (c) => received.push(c))
        .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'notifications' }, (c) => received.push(c)),
    );

    const { data: property } = await client
      .from('properties')
      .insert([{ name: 'Villa Teranga', type: 'Maison', address: 'Thiès', units: 1, user_id: alice.user.id }])
      .select()
      .single();
    const { data: tenant } = await client
      .from('tenants')
      .insert([{ name: 'Awa Ndiaye', property_id: property.id, rent_amount: 100000, user_id: alice.user.id }])
      .select()
      .single();
    const yesterday = new Date(Date.now() - 86400000);
    const due = `${yesterday.getFullYear()}-${String(yesterday.getMonth() + 1).padStart(2, '0')}-${String(yesterday.getDate()).padStart(2, '0')}`;
    const { data: payment, error } = await client
      .from('payments')
      .insert([{ tenant_id: tenant.id, property_id: property.id, amount: 100000, due_date: due, status: 'pending', user_id: alice.user.id }])
      .select()
      .single();
    assert.equal(error, null);

    await until(
      () => received.some((c) => c.table === 'payments') && received.some((c) => c.table === 'notifications'),
      'the job’s update and notification',
    );
    const update = received.find((c) => c.table === 'payments');
    assert.equal(update.eventType, 'UPDATE');
    assert.equal(update.new.id, payment.id);
    assert.equal(update.old.status, 'pending');
    assert.equal(update.new.status, 'overdue');
    const notice = received.find((c) => c.table === 'notifications');
    assert.equal(notice.eventType, 'INSERT');
    assert.equal(notice.new.user_id, alice.user.id);
  });
});
