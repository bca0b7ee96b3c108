// Sign-in service and gateway, driven by the real supabase-js client.
import assert from 'node:assert/strict';
import { createHmac } from 'node:crypto';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';
import {
  anonClient,
  freshEmail,
  makeClient,
  rawFetch,
  readOutbox,
  serviceClient,
  signedInClient,
  startService,
  stopService,
} from './harness.mjs';

const superAdmin = 'chef-plateforme@example.fr';

let service;
before(async () => {
  service = await startService({ env: { DOMIVEL_SUPER_ADMINS: `autre@example.fr, ${superAdmin.toUpperCase()}` } });
});
after(async () => {
  const { code, signal } = await stopService(service);
  assert.equal(signal, null, 'the service stops by itself on SIGTERM');
  assert.equal(code, 0, `clean exit on SIGTERM\n${service.output()}`);
});

// GET /auth/v1/user as the client sends it, to see the status and body on the wire.
async function userOnTheWire(token) {
  const answer = await rawFetch(service, '/auth/v1/user', {
    headers: { apikey: service.anonKey, Authorization: `Bearer ${token}`, 'X-Supabase-Api-Version': '2024-01-01' },
  });
  return { status: answer.status, body: await answer.json() };
}

// The client turns session_not_found into its own "session missing" error.
async function assertSessionEnded(accessToken) {
  const { error } = await anonClient(service).auth.getUser(accessToken);
  assert.equal(error?.name, 'AuthSessionMissingError');
  const wire = await userOnTheWire(accessToken);
  assert.equal(wire.status, 403);
  assert.equal(wire.body.code, 'session_not_found');
  assert.equal(wire.body.error_code, 'session_not_found');
}

function fragmentOf(location) {
  return new URLSearchParams(location.slice(location.indexOf('#') + 1));
}

describe('accounts', () => {
  test('sign-up returns a session and creates the users and profiles rows', async () => {
    const email = freshEmail('inscription');
    const client = anonClient(service);
    const events = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const { data, error } = await client.auth.signUp({
      email,
      password: 'motdepasse-1',
      options: { data: { full_name: 'Awa Diallo' } },
    });
    assert.equal(error, null);
    assert.ok(data.session?.access_token && data.session.refresh_token);
    assert.equal(data.session.token_type, 'bearer');
    assert.equal(data.session.expires_in, 3600);
    assert.equal(data.user.email, email);
    assert.deepEqual(data.user.user_metadata, { full_name: 'Awa Diallo' });
    assert.ok(events.includes('SIGNED_IN'));

    const claims = JSON.parse(Buffer.from(data.session.access_token.split('.')[1], 'base64url').toString());
    assert.equal(claims.sub, data.user.id);
    assert.equal(claims.role, 'authenticated');
    assert.equal(claims.aud, 'authenticated');
    assert.equal(claims.email, email);
    assert.equal(typeof claims.session_id, 'string');
    assert.equal(claims.exp - claims.iat, 3600);

    // The page reads its own users row right after sign-in.
    const profile = await client.from('users').select('*').eq('id', data.user.id).single();
    assert.equal(profile.error, null);
    assert.equal(profile.data.role, 'owner');
    assert.equal(profile.data.full_name, 'Awa Diallo');
    assert.equal(profile.data.email, email);

    const admin = serviceClient(service);
    const account = await admin.from('profiles').select('id, email, full_name').eq('id', data.user.id).single();
    assert.equal(account.error, null);
    assert.deepEqual(account.data, { id: data.user.id, email, full_name: 'Awa Diallo' });
  });

  test('an e-mail listed as super-admin gets that role', async () => {
    const { client, user } = await signedInClient(service, { email: superAdmin });
    const { data, error } = await client.from('users').select('role').eq('id', user.id).single();
    assert.equal(error, null);
    assert.equal(data.role, 'super_admin');
  });

  test('duplicate sign-up, weak and missing passwords are refused with the right codes', async () => {
    const { email } = await signedInClient(service);
    const cases = [
      { email: email.toUpperCase(), password: 'autre-mdp-1', status: 422, code: 'user_already_exists', message: 'User already registered' },
      { email: freshEmail(), password: '12345', status: 422, code: 'weak_password', message: 'Password should be at least 6 characters.' },
      { email: 'pas-une-adresse', password: 'motdepasse-1', status: 400, code: 'validation_failed' },
    ];
    for (const c of cases) {
      const { data, error } = await anonClient(service).auth.signUp({ email: c.email, password: c.password });
      assert.ok(error, c.email);
      assert.equal(error.status, c.status, c.email);
      assert.equal(error.code, c.code, c.email);
      if (c.message) assert.equal(error.message, c.message);
      assert.equal(data.session, null);
    }
    const weak = await anonClient(service).auth.signUp({ email: freshEmail(), password: 'abc' });
    assert.equal(weak.error.name, 'AuthWeakPasswordError');
    assert.deepEqual(weak.error.reasons, ['length']);
  });
});

describe('password sign-in and tokens', () => {
  test('sign-in with the right password; wrong password and unknown e-mail give invalid_credentials', async () => {
    const { email, password, user } = await signedInClient(service);
    const client = anonClient(service);
    const ok = await client.auth.signInWithPassword({ email, password });
    assert.equal(ok.error, null);
    assert.equal(ok.data.user.id, user.id);
    assert.ok(ok.data.session.access_token);
    assert.ok(ok.data.user.last_sign_in_at);

    for (const attempt of [{ email, password: 'mauvais-mdp' }, { email: freshEmail('inconnu'), password }]) {
      const { data, error } = await anonClient(service).auth.signInWithPassword(attempt);
      assert.equal(error.status, 400);
      assert.equal(error.code, 'invalid_credentials');
      assert.equal(error.message, 'Invalid login credentials');
      assert.equal(data.session, null);
    }
  });

  test('ten failed sign-ins block the address for a while, even with the right password', async () => {
    const { email, password } = await signedInClient(service);
    for (let i = 0; i < 10; i += 1) {
      const { error } = await anonClient(service).auth.signInWithPassword({ email, password: `faux-${i}-mdp` });
      assert.equal(error.code, 'invalid_credentials');
    }
    const blocked = await anonClient(service).auth.signInWithPassword({ email, password });
    assert.equal(blocked.error.status, 429);
    assert.equal(blocked.error.code, 'over_request_rate_limit');
    // Another account is not affected.
    const other = await signedInClient(service);
    const fine = await anonClient(service).auth.signInWithPassword({ email: other.email, password: other.password });
    assert.equal(fine.error, null);
  });

  test('refresh rotates the refresh token; the new access token works', async () => {
    const { client, session } = await signedInClient(service);
    const events = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const { data, error } = await client.auth.refreshSession();
    assert.equal(error, null);
    assert.notEqual(data.session.refresh_token, session.refresh_token);
    assert.ok(events.includes('TOKEN_REFRESHED'));
    const me = await client.auth.getUser();
    assert.equal(me.error, null);
    assert.equal(me.data.user.id, session.user.id);
    const rows = await client.from('users').select('id');
    assert.equal(rows.error, null);
    assert.deepEqual(rows.data, [{ id: session.user.id }]);
  });

  test('reusing a rotated refresh token ends the whole session', async () => {
    const { client, session: first } = await signedInClient(service);
    const { data: rotated } = await client.auth.refreshSession();

    const thief = anonClient(service);
    const reuse = await thief.auth.refreshSession({ refresh_token: first.refresh_token });
    assert.equal(reuse.error.status, 400);
    assert.equal(reuse.error.code, 'refresh_token_already_used');
    assert.equal(reuse.error.message, 'Invalid Refresh Token: Already Used');

    // The legitimate holder's newest tokens died with the family.
    const later = await anonClient(service).auth.refreshSession({ refresh_token: rotated.session.refresh_token });
    assert.equal(later.error.code, 'refresh_token_not_found');
    await assertSessionEnded(rotated.session.access_token);
  });

  test('an unknown refresh token is refused', async () => {
    const { error } = await anonClient(service).auth.refreshSession({ refresh_token: 'nimporte-quoi' });
    assert.equal(error.status, 400);
    assert.equal(error.code, 'refresh_token_not_found');
    assert.equal(error.message, 'Invalid Refresh Token: Refresh Token Not Found');
  });

  test('global sign-out revokes every session of the user', async () => {
    const { email, password, client: first } = await signedInClient(service);
    const second = anonClient(service);
    const { data: secondSession } = await second.auth.signInWithPassword({ email, password });
    const { data: firstSession } = await first.auth.getSession();

    const events = [];
    first.auth.onAuthStateChange((event) => events.push(event));
    const { error } = await first.auth.signOut({ scope: 'global' });
    assert.equal(error, null);
    assert.ok(events.includes('SIGNED_OUT'));
    assert.equal((await first.auth.getSession()).data.session, null);

    for (const session of [firstSession.session, secondSession.session]) {
      const refresh = await anonClient(service).auth.refreshSession({ refresh_token: session.refresh_token });
      assert.equal(refresh.error.code, 'refresh_token_not_found');
      await assertSessionEnded(session.access_token);
      // The ended session's access token is no longer accepted by the REST endpoint either.
      const rest = makeClient(service, service.anonKey, {
        global: { headers: { Authorization: `Bearer ${session.access_token}` } },
      });
      const read = await rest.from('users').select('id');
      assert.equal(read.status, 401);
      assert.equal(read.error.code, 'PGRST303');
    }
  });

  test('local sign-out ends only the current session', async () => {
    const { email, password, client: first } = await signedInClient(service);
    const second = anonClient(service);
    await second.auth.signInWithPassword({ email, password });
    const { data: kept } = await second.auth.getSession();
    assert.equal((await first.auth.signOut({ scope: 'local' })).error, null);
    const me = await anonClient(service).auth.getUser(kept.session.access_token);
    assert.equal(me.error, null);
  });

  test('password change: the old password stops working, the new one works', async () => {
    const { client, email, password } = await signedInClient(service);
    const same = await client.auth.updateUser({ password });
    assert.equal(same.error.code, 'same_password');
    assert.equal(same.error.status, 422);
    const weak = await client.auth.updateUser({ password: 'court' });
    assert.equal(weak.error.code, 'weak_password');

    const events = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const changed = await client.auth.updateUser({ password: 'nouveau-mdp-2' });
    assert.equal(changed.error, null);
    assert.equal(changed.data.user.email, email);
    assert.ok(events.includes('USER_UPDATED'));

    const old = await anonClient(service).auth.signInWithPassword({ email, password });
    assert.equal(old.error.code, 'invalid_credentials');
    const fresh = await anonClient(service).auth.signInWithPassword({ email, password: 'nouveau-mdp-2' });
    assert.equal(fresh.error, null);
  });

  test('metadata updates merge into the user', async () => {
    const { client } = await signedInClient(service, { fullName: 'Avant' });
    const { data, error } = await client.auth.updateUser({ data: { phone_hint: '77' } });
    assert.equal(error, null);
    assert.deepEqual(data.user.user_metadata, { full_name: 'Avant', phone_hint: '77' });
  });
});

describe('password recovery', () => {
  test('the e-mailed link leads to a session that can set a new password', async () => {
    const { email } = await signedInClient(service);
    const redirectTo = `${service.url}/reset-password`;
    const requested = await anonClient(service).auth.resetPasswordForEmail(email, { redirectTo });
    assert.equal(requested.error, null);

    const messages = (await readOutbox(service)).filter((m) => m.to === email);
    assert.equal(messages.length, 1);
    const [message] = messages;
    assert.equal(message.subject, 'Réinitialisation de votre mot de passe');
    assert.match(message.headers, /^Content-Type: text\/plain; charset=utf-8$/m);
    assert.match(message.headers, /^Date: /m);
    assert.equal(message.links.length, 1);
    const link = new URL(message.links[0]);
    assert.equal(link.origin, service.url);
    assert.equal(link.pathname, '/auth/v1/verify');
    assert.equal(link.searchParams.get('type'), 'recovery');
    assert.equal(link.searchParams.get('redirect_to'), redirectTo);

    // Followed by a browser: no API key, a 303 to the page with the session in the fragment.
    const answer = await fetch(link, { redirect: 'manual' });
    assert.equal(answer.status, 303);
    const location = answer.headers.get('location');
    assert.ok(location.startsWith(`${redirectTo}#`), location);
    const fragment = fragmentOf(location);
    assert.deepEqual([...fragment.keys()], ['access_token', 'expires_at', 'expires_in', 'refresh_token', 'token_type', 'type']);
    assert.equal(fragment.get('type'), 'recovery');
    assert.equal(fragment.get('token_type'), 'bearer');
    assert.equal(fragment.get('expires_in'), '3600');

    const client = anonClient(service);
    const me = await client.auth.getUser(fragment.get('access_token'));
    assert.equal(me.error, null);
    assert.equal(me.data.user.email, email);
    const set = await client.auth.setSession({
      access_token: fragment.get('access_token'),
      refresh_token: fragment.get('refresh_token'),
    });
    assert.equal(set.error, null);
    assert.equal((await client.auth.updateUser({ password: 'recupere-mdp-3' })).error, null);
    const signIn = await anonClient(service).auth.signInWithPassword({ email, password: 'recupere-mdp-3' });
    assert.equal(signIn.error, null);

    // The link works once.
    const again = await fetch(link, { redirect: 'manual' });
    assert.equal(again.status, 303);
    const refused = fragmentOf(again.headers.get('location'));
    assert.equal(refused.get('error'), 'access_denied');
    assert.equal(refused.get('error_code'), 'otp_expired');
    assert.equal(refused.get('access_token'), null);
  });

  test('the link is taken over by a page client that reads the session from its URL', async () => {
    const { email } = await signedInClient(service);
    const redirectTo = 'domivel://app/reset-password';
    await anonClient(service).auth.resetPasswordForEmail(email, { redirectTo });
    const [message] = (await readOutbox(service)).filter((m) => m.to === email);
    const location = (await fetch(message.links[0], { redirect: 'manual' })).headers.get('location');
    assert.ok(location.startsWith(`${redirectTo}#access_token=`), location);

    // A minimal browser-like window: supabase-js parses the fragment at start.
    const href = `${service.url}/reset-password${location.slice(location.indexOf('#'))}`;
    const fakeWindow = {
      location: { href, hash: href.slice(href.indexOf('#')), origin: service.url },
      history: { replaceState() {} },
      addEventListener() {},
      removeEventListener() {},
    };
    const saved = { window: globalThis.window, document: globalThis.document };
    globalThis.window = fakeWindow;
    globalThis.document = { visibilityState: 'visible', addEventListener() {}, removeEventListener() {} };
    try {
      const events = [];
      const page = makeClient(service, service.anonKey, { auth: { detectSessionInUrl: true } });
      page.auth.onAuthStateChange((event) => events.push(event));
      const { data, error } = await page.auth.getSession();
      assert.equal(error, null);
      assert.equal(data.session?.user.email, email);
      await new Promise((done) => setTimeout(done, 50));
      assert.ok(events.includes('PASSWORD_RECOVERY'), events.join(','));
      assert.equal((await page.auth.updateUser({ password: 'depuis-la-page-4' })).error, null);
    } finally {
      globalThis.window = saved.window;
      globalThis.document = saved.document;
    }
  });

  test('recovery answers alike for unknown addresses and never redirects elsewhere', async () => {
    const unknown = await anonClient(service).auth.resetPasswordForEmail(freshEmail('personne'));
    assert.equal(unknown.error, null);

    const { email } = await signedInClient(service);
    await anonClient(service).auth.resetPasswordForEmail(email, { redirectTo: 'https://evil.example/voler' });
    const [message] = (await readOutbox(service)).filter((m) => m.to === email);
    const link = new URL(message.links[0]);
    // A tampered link is checked again when followed.
    link.searchParams.set('redirect_to', 'https://evil.example/voler');
    const location = (await fetch(link, { redirect: 'manual' })).headers.get('location');
    assert.ok(location.startsWith(`${service.url}/#access_token=`), location);

    const bogus = await fetch(`${service.url}/auth/v1/verify?token=faux&type=recovery&redirect_to=${encodeURIComponent('domivel://app/')}`, {
      redirect: 'manual',
    });
    assert.equal(bogus.status, 303);
    assert.equal(fragmentOf(bogus.headers.get('location')).get('error_code'), 'otp_expired');
  });
});

describe('e-mail confirmation when enabled', () => {
  let confirming;
  before(async () => {
    confirming = await startService({ env: { DOMIVEL_EMAIL_CONFIRM: '1' } });
  });
  after(async () => {
    await stopService(confirming);
  });

  test('sign-up waits for the e-mailed link before sign-in works', async () => {
    const email = freshEmail('confirmer');
    const signUp = await anonClient(confirming).auth.signUp({
      email,
      password: 'motdepasse-1',
      options: { data: { full_name: 'Binta' }, emailRedirectTo: 'domivel://app/' },
    });
    assert.equal(signUp.error, null);
    assert.equal(signUp.data.session, null);
    assert.equal(signUp.data.user.email, email);

    const early = await anonClient(confirming).auth.signInWithPassword({ email, password: 'motdepasse-1' });
    assert.equal(early.error.code, 'email_not_confirmed');
    assert.equal(early.error.message, 'Email not confirmed');

    // A second sign-up for the address does not reveal that it exists.
    const again = await anonClient(confirming).auth.signUp({ email, password: 'autre-mdp-9' });
    assert.equal(again.error, null);
    assert.deepEqual(again.data.user.identities, []);

    const [message] = (await readOutbox(confirming)).filter((m) => m.to === email);
    assert.equal(message.subject, 'Confirmez votre adresse email');
    const answer = await fetch(message.links[0], { redirect: 'manual' });
    assert.equal(answer.status, 303);
    const location = answer.headers.get('location');
    assert.ok(location.startsWith('domivel://app/#access_token='), location);
    assert.equal(fragmentOf(location).get('type'), 'signup');

    const signIn = await anonClient(confirming).auth.signInWithPassword({ email, password: 'motdepasse-1' });
    assert.equal(signIn.error, null);
    assert.ok(signIn.data.user.email_confirmed_at);
  });
});

describe('gateway', () => {
  test('health answers without a key', async () => {
    const answer = await rawFetch(service, '/health');
    assert.equal(answer.status, 200);
    assert.deepEqual(await answer.json(), { status: 'ok', service: 'domivel-dataservice', version: '1.0.0' });
  });

  test('a missing or wrong apikey is refused with 401 JSON on every API', async () => {
    for (const path of ['/rest/v1/properties?select=*', '/auth/v1/settings', '/storage/v1/bucket']) {
      for (const headers of [{}, { apikey: 'pas-la-cle' }, { Authorization: `Bearer ${service.anonKey}` }]) {
        const answer = await rawFetch(service, path, { headers });
        assert.equal(answer.status, 401, `${path} ${JSON.stringify(headers)}`);
        const body = await answer.json();
        assert.equal(typeof body.message, 'string');
      }
    }
    const withQueryKey = await rawFetch(service, `/auth/v1/settings?apikey=${service.anonKey}`);
    assert.equal(withQueryKey.status, 200);
    const client = makeClient(service, 'une-autre-cle');
    const { error, status } = await client.from('properties').select('*');
    assert.equal(status, 401);
    assert.equal(error.message, 'Invalid API key');
  });

  test('CORS preflight is answered on every path for the desktop origin', async () => {
    for (const path of ['/rest/v1/payments?select=*', '/auth/v1/token?grant_type=password', '/storage/v1/object/uploads/a.png', '/nimporte']) {
      const answer = await rawFetch(service, path, {
        method: 'OPTIONS',
        headers: {
          Origin: 'domivel://app',
          'Access-Control-Request-Method': 'POST',
          'Access-Control-Request-Headers': 'apikey, authorization, content-type, prefer, x-client-info',
        },
      });
      assert.ok(answer.status === 200 || answer.status === 204, path);
      assert.equal(answer.headers.get('access-control-allow-origin'), '*');
      const allowed = answer.headers.get('access-control-allow-headers').toLowerCase();
      for (const header of ['apikey', 'authorization', 'content-type', 'prefer', 'x-client-info', 'accept-profile', 'x-supabase-api-version']) {
        assert.ok(allowed.includes(header), `${header} allowed`);
      }
      assert.match(answer.headers.get('access-control-allow-methods'), /PATCH/);
    }
    const real = await rawFetch(service, '/rest/v1/properties?select=id', {
      method: 'HEAD',
      headers: { Origin: 'domivel://app', apikey: service.anonKey, Prefer: 'count=exact' },
    });
    const exposed = real.headers.get('access-control-expose-headers') ?? '';
    assert.match(exposed, /Content-Range/);
    assert.match(exposed, /X-Supabase-Api-Version/);
  });

  test('a body over 1 MB gets 413 JSON', async () => {
    const answer = await rawFetch(service, '/rest/v1/properties', {
      method: 'POST',
      headers: { apikey: service.anonKey, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'x'.repeat(2 * 1024 * 1024) }),
    });
    assert.equal(answer.status, 413);
    const body = await answer.json();
    assert.equal(typeof body.message, 'string');
  });

  test('garbage on the socket gets a 4xx and the service carries on', async () => {
    const reply = await new Promise((done, fail) => {
      const socket = net.connect(service.port, '127.0.0.1');
      let text = '';
      socket.on('data', (chunk) => {
        text += chunk.toString();
      });
      socket.on('end', () => done(text));
      socket.on('error', fail);
      socket.write('\x16\x03\x01 not http at all\r\n\r\n');
    });
    assert.match(reply, /^HTTP\/1\.1 4\d\d /);
    assert.equal((await rawFetch(service, '/health')).status, 200);
  });

  test('a bad JSON body on auth is a 400 with a code', async () => {
    const answer = await rawFetch(service, '/auth/v1/signup', {
      method: 'POST',
      headers: { apikey: service.anonKey, 'Content-Type': 'application/json', 'X-Supabase-Api-Version': '2024-01-01' },
      body: '{"email": ',
    });
    assert.equal(answer.status, 400);
    assert.equal(answer.headers.get('x-supabase-api-version'), '2024-01-01');
    const body = await answer.json();
    assert.equal(body.code, 'bad_json');
    assert.equal(body.error_code, 'bad_json');
    assert.equal(typeof body.msg, 'string');
  });

  test('forged and expired tokens are refused by the REST endpoint', async () => {
    const { session } = await signedInClient(service);
    const [header, payload] = session.access_token.split('.');
    const claims = JSON.parse(Buffer.from(payload, 'base64url').toString());
    const forgedPayload = Buffer.from(JSON.stringify({ ...claims, role: 'service_role' })).toString('base64url');
    const expiredPayload = Buffer.from(JSON.stringify({ ...claims, exp: 1000 })).toString('base64url');
    const none = Buffer.from('{"alg":"none","typ":"JWT"}').toString('base64url');
    const sign = (body) => {
      const input = `${header}.${Buffer.from(JSON.stringify(body)).toString('base64url')}`;
      return `${input}.${createHmac('sha256', service.jwtSecret).update(input).digest('base64url')}`;
    };
    const cases = [
      { token: `${header}.${forgedPayload}.${session.access_token.split('.')[2]}`, code: 'PGRST301' },
      { token: `${none}.${forgedPayload}.`, code: 'PGRST301' },
      { token: 'pas.un.jeton', code: 'PGRST301' },
      { token: `${header}.${expiredPayload}.x`, code: 'PGRST301' },
      { token: sign({ ...claims, exp: Math.floor(Date.now() / 1000) - 10 }), code: 'PGRST303' },
      { token: sign({ ...claims, exp: String(claims.exp) }), code: 'PGRST303' },
      { token: sign({ ...claims, session_id: '00000000-0000-4000-8000-000000000000' }), code: 'PGRST303' },
    ];
    for (const c of cases) {
      const answer = await rawFetch(service, '/rest/v1/users?select=*', {
        headers: { apikey: service.anonKey, Authorization: `Bearer ${c.token}` },
      });
      assert.equal(answer.status, 401, c.token);
      assert.equal((await answer.json()).code, c.code, c.token);
    }
  });

  test('the sign-in tables are not reachable through REST, even with the service key', async () => {
    const admin = serviceClient(service);
    for (const table of ['auth_users', 'auth_sessions', 'auth_refresh_tokens', 'auth_one_time_tokens', 'schema_migrations']) {
      const { data, error } = await admin.from(table).select('*');
      assert.ok(error, `${table} must not be served`);
      assert.equal(data, null);
    }
  });
});
