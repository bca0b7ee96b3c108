// File storage, driven by the real supabase-js client the way the settings page uses it: pictures
// uploaded to bucket "uploads" under the user's own names, never overwritten, read back through
// their public address.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { anonClient, serviceClient, signedInClient, startService, stopService } from './harness.mjs';

// A 1x1 PNG, with bytes that text handling would damage (NUL, CR, LF, high bytes).
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

// The page's photo name: "avatars/" + id + "-" + Math.random() + "." + extension.
const avatarName = (user, extension = 'png') => `avatars/${user.id}-${Math.random()}.${extension}`;

/** Fetches a public address as an <img> would: no API key, no token. */
async function publicRead(url) {
  const answer = await fetch(url);
  return { status: answer.status, type: answer.headers.get('content-type'), headers: answer.headers, bytes: Buffer.from(await answer.arrayBuffer()) };
}

/** A request sent byte for byte, so the path keeps its "..": fetch and supabase-js would resolve them. */
function rawPost(service, path, headers, body) {
  return new Promise((resolve, reject) => {
    const outgoing = request({ host: '127.0.0.1', port: service.port, method: 'POST', path, headers }, (answer) => {
      let text = '';
      answer.on('data', (chunk) => (text += chunk));
      answer.on('end', () => resolve({ status: answer.status ?? answer.statusCode, body: text }));
    });
    outgoing.on('error', reject);
    outgoing.end(body);
  });
}

describe('storage with the default settings', () => {
  let service;
  let alice;
  let bob;

  before(async () => {
    service = await startService();
    alice = await signedInClient(service, { fullName: 'Alice' });
    bob = await signedInClient(service, { fullName: 'Bob' });
  });
  after(() => stopService(service));

  test('a picture uploaded as a File comes back byte for byte with its type at its public address', async () => {
    const storage = alice.client.storage.from('uploads');
    const name = avatarName(alice.user);
    const { data, error } = await storage.upload(name, new File([png], 'photo.png', { type: 'image/png' }));
    assert.equal(error, null);
    assert.equal(data.path, name);
    assert.equal(data.fullPath, `uploads/${name}`);
    assert.match(data.id, /^[0-9a-f-]{36}$/);

    const { data: address } = storage.getPublicUrl(name);
    assert.equal(address.publicUrl, `${service.url}/storage/v1/object/public/uploads/${name}`);
    const read = await publicRead(address.publicUrl);
    assert.equal(read.status, 200);
    assert.equal(read.type, 'image/png');
    assert.deepEqual(read.bytes, png);
    assert.equal(read.headers.get('cache-control'), 'max-age=3600');
    assert.equal(read.headers.get('access-control-allow-origin'), '*');
  });

  test('a raw body keeps its content type, and names with spaces and accents work both ways', async () => {
    const storage = alice.client.storage.from('uploads');
    const name = `logos/logo-${alice.user.id}-bail été (2).jpg`;
    const { error } = await storage.upload(name, png, { contentType: 'image/jpeg', cacheControl: '600' });
    assert.equal(error, null);
    const read = await publicRead(storage.getPublicUrl(name).data.publicUrl);
    assert.equal(read.status, 200);
    assert.equal(read.type, 'image/jpeg');
    assert.equal(read.headers.get('cache-control'), 'max-age=600');
    assert.deepEqual(read.bytes, png);
  });

  test('a second upload to the same name is refused and the first file stays', async () => {
    const storage = alice.client.storage.from('uploads');
    const name = avatarName(alice.user);
    assert.equal((await storage.upload(name, new Blob([png], { type: 'image/png' }))).error, null);

    const { data, error } = await storage.upload(name, new Blob(['autre chose'], { type: 'text/plain' }));
    assert.equal(data, null);
    assert.equal(error.status, 409);
    assert.equal(error.statusCode, '409');
    assert.equal(error.message, 'The resource already exists');
    const read = await publicRead(storage.getPublicUrl(name).data.publicUrl);
    assert.deepEqual(read.bytes, png);
    assert.equal(read.type, 'image/png');

    // Asked for explicitly, an upload replaces the file.
    assert.equal((await storage.upload(name, Buffer.from('v2'), { upsert: true, contentType: 'text/plain' })).error, null);
    const replaced = await publicRead(storage.getPublicUrl(name).data.publicUrl);
    assert.equal(replaced.bytes.toString(), 'v2');
    assert.equal(replaced.type, 'text/plain');
  });

  test('nobody writes under another account\'s names, nor anonymously, nor outside the two folders', async () => {
    const cases = [
      ['Bob, as Alice\'s photo', bob.client, avatarName(alice.user)],
      ['Bob, as Alice\'s logo', bob.client, `logos/logo-${alice.user.id}-0.5.png`],
      ['Alice, elsewhere', alice.client, `documents/${alice.user.id}-0.5.png`],
      ['Alice, a logo without "logo-"', alice.client, `logos/${alice.user.id}-0.5.png`],
      ['anonymous', anonClient(service), avatarName(alice.user)],
    ];
    for (const [who, client, name] of cases) {
      const { error } = await client.storage.from('uploads').upload(name, new Blob([png], { type: 'image/png' }));
      assert.equal(error?.status, 403, who);
      assert.equal(error.message, 'new row violates row-level security policy', who);
      const read = await publicRead(client.storage.from('uploads').getPublicUrl(name).data.publicUrl);
      assert.equal(read.status, 404, `${who}: nothing was stored`);
    }
    // The service role (administration, fixtures) is not limited to the users' names.
    const admin = serviceClient(service).storage.from('uploads');
    assert.equal((await admin.upload('fixtures/plan.png', png, { contentType: 'image/png' })).error, null);
  });

  test('names that climb out of the folder or use unsafe characters are refused', async () => {
    // A file of the data folder, outside the storage folder, that a climbing name would reach.
    const canary = join(service.dataDir, 'canary.json');
    await writeFile(canary, '{"intact":true}');
    const storage = alice.client.storage.from('uploads');
    const mine = `avatars/${alice.user.id}-`;
    for (const name of [
      `${mine}0.5%2F..%2F..%2F..%2Fcanary.json`, // "/" encoded, so the URL parser keeps the ".."
      `${mine}0..5.png`,
      `${mine}0.5.png%00.txt`,
      `${mine}0.5%5Cx.png`, // a backslash
      `${mine}0.5%3A.png`,
    ]) {
      const { error } = await storage.upload(name, new Blob([png], { type: 'image/png' }));
      assert.equal(error?.status, 400, name);
    }
    // Sent raw, the dot segments reach the service as they are.
    const raw = await rawPost(
      service,
      `/storage/v1/object/uploads/avatars/${alice.user.id}-x/../../../canary.json`,
      { apikey: service.anonKey, authorization: `Bearer ${alice.session.access_token}`, 'content-type': 'text/plain' },
      'pirate',
    );
    assert.equal(raw.status, 400);
    assert.equal(JSON.parse(raw.body).error, 'InvalidKey');
    assert.equal(await readFile(canary, 'utf8'), '{"intact":true}');
  });

  test('missing objects and buckets answer 404 in the storage error shape', async () => {
    const missing = await publicRead(`${service.url}/storage/v1/object/public/uploads/avatars/absent.png`);
    assert.equal(missing.status, 404);
    assert.equal(JSON.parse(missing.bytes.toString()).message, 'Object not found');
    const { error } = await alice.client.storage.from('prive').upload(avatarName(alice.user), png);
    assert.equal(error.status, 404);
    assert.equal(error.message, 'Bucket not found');
  });

  // The HTTP server still caps every body at 1 MB; uploads need their own, larger cap there.
  test('a 2 MB photo (the page\'s own hint) fits under the default 5 MB limit', async () => {
    const photo = Buffer.alloc(2 * 1024 * 1024, 7);
    const storage = alice.client.storage.from('uploads');
    const name = avatarName(alice.user, 'jpg');
    const { error } = await storage.upload(name, new File([photo], 'grande.jpg', { type: 'image/jpeg' }));
    assert.equal(error, null);
    const read = await publicRead(storage.getPublicUrl(name).data.publicUrl);
    assert.equal(read.bytes.length, photo.length);
  });
});

describe('storage with a small size limit', () => {
  let service;
  let alice;

  before(async () => {
    service = await startService({ env: { DOMIVEL_STORAGE_MAX_BYTES: '1024' } });
    alice = await signedInClient(service);
  });
  after(() => stopService(service));

  test('a file over DOMIVEL_STORAGE_MAX_BYTES gets 413 and is not stored; one at the limit is', async () => {
    const storage = alice.client.storage.from('uploads');
    const tooLarge = avatarName(alice.user);
    for (const body of [new Blob([Buffer.alloc(1025)], { type: 'image/png' }), Buffer.alloc(1025)]) {
      const { error } = await storage.upload(tooLarge, body, { contentType: 'image/png' });
      assert.equal(error?.status, 413);
      assert.equal(error.message, 'The object exceeded the maximum allowed size');
    }
    assert.equal((await publicRead(storage.getPublicUrl(tooLarge).data.publicUrl)).status, 404);
    const { error } = await storage.upload(avatarName(alice.user), new Blob([Buffer.alloc(1024)], { type: 'image/png' }));
    assert.equal(error, null);
  });
});
