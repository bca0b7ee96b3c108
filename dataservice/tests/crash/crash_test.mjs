// Crash safety: the service is killed with SIGKILL while writes stream in; after a restart on
// the same data folder, every write it had acknowledged must be there.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  anonClient,
  freshEmail,
  killService,
  serviceClient,
  startService,
  stopService,
} from '../conformance/harness.mjs';

const writers = 4;
const minimumAcknowledged = 150;

test('every acknowledged write survives kill -9', async () => {
  const dataDir = await mkdtemp(join(tmpdir(), 'domivel-crash-'));
  try {
    const owner = randomUUID();
    const first = await startService({ dataDir });
    const admin = serviceClient(first);

    const acknowledged = [];
    const accounts = [];
    const failuresBeforeKill = [];
    let running = true;
    let killing = false;
    const insertLoop = async (writer) => {
      for (let i = 0; running; i += 1) {
        const name = `bien-${writer}-${i}`;
        const { error, status } = await admin
          .from('properties')
          .insert({ user_id: owner, name, address: `${i} rue du Test` });
        if (error) {
          // Only failures caused by the kill are expected.
          if (!killing) failuresBeforeKill.push(`insert: ${status} ${error.message}`);
          return;
        }
        acknowledged.push(name);
      }
    };
    const signUpLoop = async () => {
      while (running) {
        const email = freshEmail('crash');
        const { data, error } = await anonClient(first).auth.signUp({ email, password: 'motdepasse-1' });
        if (error) {
          if (!killing) failuresBeforeKill.push(`sign-up: ${error.message}`);
          return;
        }
        accounts.push({ email, id: data.user.id });
      }
    };
    const loops = [...Array.from({ length: writers }, (_, w) => insertLoop(w)), signUpLoop()];

    while ((acknowledged.length < minimumAcknowledged || accounts.length < 2) && failuresBeforeKill.length === 0) {
      await new Promise((done) => setTimeout(done, 20));
    }
    // Kill while requests are in flight, then let the writers notice.
    killing = true;
    await killService(first);
    running = false;
    await Promise.allSettled(loops);
    assert.deepEqual(failuresBeforeKill, []);

    const second = await startService({ dataDir });
    try {
      const { data, error } = await serviceClient(second).from('properties').select('name').eq('user_id', owner);
      assert.equal(error, null);
      const stored = new Set(data.map((row) => row.name));
      const missing = acknowledged.filter((name) => !stored.has(name));
      assert.deepEqual(missing, [], `${missing.length} of ${acknowledged.length} acknowledged inserts were lost`);

      for (const account of accounts) {
        const signIn = await anonClient(second).auth.signInWithPassword({ email: account.email, password: 'motdepasse-1' });
        assert.equal(signIn.error, null, `account ${account.email} lost`);
      }
      const users = await serviceClient(second).from('users').select('id');
      assert.equal(users.error, null);
      const userIds = new Set(users.data.map((row) => row.id));
      for (const account of accounts) assert.ok(userIds.has(account.id), `users row of ${account.email} lost`);
    } finally {
      const { code } = await stopService(second);
      assert.equal(code, 0);
    }
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});
