// The REST endpoint, driven by the real supabase-js client: every request shape the page uses,
// with its success and error answers.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  anonClient,
  rawFetch,
  serviceClient,
  signedInClient,
  startService,
  stopService,
} from './harness.mjs';

let service;
let alice; // { client, user }
let bob;
let property; // Alice's property, with two tenants
let moussa;
let fatou;

before(async () => {
  service = await startService();
  alice = await signedInClient(service, { fullName: 'Alice' });
  bob = await signedInClient(service, { fullName: 'Bob' });
  const db = alice.client;
  ({ data: property } = await db
    .from('properties')
    .insert([{ name: 'Résidence Awa', type: 'Appartement', address: 'Dakar', units: 4, user_id: alice.user.id }])
    .select()
    .single());
  ({ data: moussa } = await db
    .from('tenants')
    .insert([{ name: 'Moussa', property_id: property.id, rent_amount: '150000', status: 'active', user_id: alice.user.id }])
    .select()
    .single());
  ({ data: fatou } = await db
    .from('tenants')
    .insert([{ name: 'Fatou Diop', email: '', property_id: property.id, rent_amount: '', user_id: alice.user.id }])
    .select()
    .single());
  const { error } = await db.from('payments').insert([
    { tenant_id: moussa.id, property_id: property.id, amount: 150000, due_date: '2026-01-05', status: 'paid', user_id: alice.user.id },
    { tenant_id: moussa.id, property_id: property.id, amount: '150000', due_date: '2026-03-05', status: 'pending', user_id: alice.user.id },
    { tenant_id: fatou.id, property_id: null, amount: 90000, due_date: '2026-02-05', status: 'pending', user_id: alice.user.id },
  ]);
  assert.equal(error, null);
});

after(async () => {
  await stopService(service);
});

describe('reads', () => {
  test('select * returns an array with PostgreSQL-typed values', async () => {
    const { data, error, status } = await alice.client.from('properties').select('*');
    assert.equal(error, null);
    assert.equal(status, 200);
    assert.equal(data.length, 1);
    assert.equal(data[0].units, 4);
    assert.equal(data[0].user_id, alice.user.id);
    assert.match(data[0].id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.match(data[0].created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00$/);
  });

  test('a column list with spaces', async () => {
    const { data } = await alice.client.from('properties').select('id, units');
    assert.deepEqual(Object.keys(data[0]), ['id', 'units']);
  });

  test('embedded rows: an object, null for an empty reference, arrays one-to-many', async () => {
    const { data, error } = await alice.client
      .from('payments')
      .select('*, tenants(name), properties(name)')
      .order('due_date', { ascending: false });
    assert.equal(error, null);
    assert.deepEqual(data.map((p) => p.due_date), ['2026-03-05', '2026-02-05', '2026-01-05']);
    assert.deepEqual(data[0].tenants, { name: 'Moussa' });
    assert.deepEqual(data[0].properties, { name: 'Résidence Awa' });
    assert.equal(data[1].properties, null); // no property_id
    assert.equal(data[0].amount, 150000);

    const { data: rooms } = await alice.client.from('properties').select('name, tenants(name, payments(amount))');
    const byName = Object.fromEntries(rooms[0].tenants.map((t) => [t.name, t.payments.length]));
    assert.deepEqual(byName, { Moussa: 2, 'Fatou Diop': 1 });

    const { data: withAddress } = await alice.client.from('tenants').select('*, properties(id, name, address)').eq('id', moussa.id);
    assert.deepEqual(withAddress[0].properties, { id: property.id, name: 'Résidence Awa', address: 'Dakar' });
  });

  test('filters: eq, not is null, is null, in with quoted values, ilike, gte', async () => {
    const tenants = alice.client.from('tenants');
    const count = async (query) => {
      const { data, error } = await query;
      assert.equal(error, null);
      return data.length;
    };
    assert.equal(await count(alice.client.from('tenants').select('id').eq('name', 'Moussa')), 1);
    assert.equal(await count(alice.client.from('tenants').select('id').not('rent_amount', 'is', null)), 1);
    assert.equal(await count(alice.client.from('tenants').select('id').is('rent_amount', null)), 1);
    assert.equal(await count(alice.client.from('tenants').select('id').in('name', ['Fatou Diop', 'a,b', 'late (30d)'])), 1);
    assert.equal(await count(alice.client.from('tenants').select('id').ilike('name', '%diop%')), 1);
    assert.equal(await count(alice.client.from('payments').select('id').gte('amount', 100000)), 2);
    assert.equal(await count(alice.client.from('payments').select('id').eq('status', 'paid').eq('tenant_id', moussa.id)), 1);
    assert.equal(await count(tenants.select('id').eq('name', 'Nobody')), 0);
  });

  test('values with spaces, plus signs, commas and accents round-trip through the query string', async () => {
    const name = 'a b+c&d=e,é (x)';
    await alice.client.from('tenants').insert({ name, property_id: property.id, user_id: alice.user.id });
    const { data } = await alice.client.from('tenants').select('name').eq('name', name);
    assert.deepEqual(data, [{ name }]);
    const { data: listed } = await alice.client.from('tenants').select('name').in('name', [name]);
    assert.deepEqual(listed, [{ name }]);
    await serviceClient(service).from('tenants').delete().eq('name', name);
  });

  test('order with PostgreSQL NULL placement, several columns, limit', async () => {
    const { data: up } = await alice.client.from('tenants').select('name').order('rent_amount', { ascending: true });
    assert.deepEqual(up.map((t) => t.name), ['Moussa', 'Fatou Diop']); // NULL last
    const { data: down } = await alice.client.from('tenants').select('name').order('rent_amount', { ascending: false });
    assert.deepEqual(down.map((t) => t.name), ['Fatou Diop', 'Moussa']); // NULL first
    const { data: two } = await alice.client
      .from('payments')
      .select('due_date')
      .order('status', { ascending: true })
      .order('due_date', { ascending: false })
      .limit(2);
    assert.deepEqual(two.map((p) => p.due_date), ['2026-01-05', '2026-03-05']);
  });

  test('single: one object; none or several give PGRST116', async () => {
    const one = await alice.client.from('users').select('*').eq('id', alice.user.id).single();
    assert.equal(one.error, null);
    assert.equal(one.data.full_name, 'Alice');
    assert.equal(one.data.role, 'owner');

    const none = await alice.client.from('app_customization').select('*').limit(1).single();
    assert.equal(none.data, null);
    assert.equal(none.error.code, 'PGRST116');
    assert.equal(none.status, 406);
    assert.equal(none.error.details, 'The result contains 0 rows');

    const several = await alice.client.from('tenants').select('*').single();
    assert.equal(several.error.code, 'PGRST116');
    assert.equal(several.error.details, 'The result contains 2 rows');

    const maybe = await alice.client.from('tenants').select('*').eq('name', 'Nobody').maybeSingle();
    assert.equal(maybe.error, null);
    assert.equal(maybe.data, null);
  });

  test('exact counts: HEAD, and a limited page answered with 206', async () => {
    const head = await alice.client.from('payments').select('id', { count: 'exact', head: true });
    assert.equal(head.error, null);
    assert.equal(head.count, 3);
    assert.equal(head.data, null);

    const page = await alice.client.from('payments').select('id', { count: 'exact' }).limit(2);
    assert.equal(page.status, 206);
    assert.equal(page.count, 3);
    assert.equal(page.data.length, 2);

    const filtered = await alice.client
      .from('payments')
      .select('id', { count: 'exact', head: true })
      .eq('status', 'pending');
    assert.equal(filtered.count, 2);

    const raw = await rawFetch(service, '/rest/v1/payments?select=id', {
      method: 'HEAD',
      headers: { apikey: service.anonKey, Authorization: `Bearer ${alice.session.access_token}`, Prefer: 'count=exact' },
    });
    assert.equal(raw.headers.get('content-range'), '0-2/3');
  });
});

describe('writes', () => {
  test('insert with columns=: a key missing from one row is NULL; no Prefer gives 201 and no data', async () => {
    const { data, error, status } = await alice.client.from('notifications').insert([
      { title: 'Avec priorité', priority: 'high', user_id: alice.user.id },
      { title: 'Sans priorité', user_id: alice.user.id },
    ]);
    assert.equal(error, null);
    assert.equal(status, 201);
    assert.equal(data, null);
    const { data: rows } = await alice.client
      .from('notifications')
      .select('title, priority, read')
      .like('title', '%priorité')
      .order('title');
    assert.deepEqual(rows, [
      { title: 'Avec priorité', priority: 'high', read: false },
      { title: 'Sans priorité', priority: null, read: false },
    ]);
  });

  test('insert().select().single() returns the new row; an object body works too', async () => {
    const { data, error, status } = await alice.client
      .from('team_members')
      .insert([{ full_name: 'Awa', email: 'awa@example.fr', role: 'manager', status: 'pending', permissions: { can_view: true, can_create: false, can_edit: false, can_delete: false }, invitation_sent_at: new Date().toISOString() }])
      .select()
      .single();
    assert.equal(error, null);
    assert.equal(status, 201);
    assert.equal(data.role, 'manager');
    assert.deepEqual(data.permissions, { can_create: false, can_delete: false, can_edit: false, can_view: true });
    assert.equal(typeof data.id, 'string');

    const object = await alice.client.from('app_customization').insert({ owner_id: alice.user.id, app_name: 'Ma marque', primary_color: '#3B82F6', secondary_color: '#8B5CF6' });
    assert.equal(object.error, null);
    assert.equal(object.status, 201);
  });

  test('insert with count and a select', async () => {
    const { data, count, error } = await alice.client
      .from('notifications')
      .insert([{ title: 'Compté', user_id: alice.user.id }], { count: 'exact' })
      .select('id');
    assert.equal(error, null);
    assert.equal(count, 1);
    assert.equal(data.length, 1);
  });

  test('numeric text is accepted; a blank optional number is NULL; bad text is refused', async () => {
    assert.equal(moussa.rent_amount, 150000);
    assert.equal(fatou.rent_amount, null);
    const bad = await alice.client.from('payments').insert([{ tenant_id: moussa.id, amount: 'abc', due_date: '2026-01-01', user_id: alice.user.id }]);
    assert.equal(bad.status, 400);
    assert.equal(bad.error.code, '22P02');
    assert.equal(bad.error.message, 'invalid input syntax for type numeric: "abc"');
    const date = await alice.client.from('payments').insert([{ tenant_id: moussa.id, amount: 1, due_date: '31/01/2026', user_id: alice.user.id }]);
    assert.equal(date.error.code, '22007');
  });

  test('update by id: 204 without data; with select: the rows', async () => {
    const plain = await alice.client.from('tenants').update({ unit: 'B2' }).eq('id', moussa.id);
    assert.equal(plain.error, null);
    assert.equal(plain.status, 204);
    assert.equal(plain.data, null);
    const selected = await alice.client.from('tenants').update({ unit: 'B3' }).eq('id', moussa.id).eq('user_id', alice.user.id).select();
    assert.equal(selected.status, 200);
    assert.equal(selected.data[0].unit, 'B3');
    const nothing = await alice.client.from('tenants').update({ unit: 'X' }).eq('name', 'Nobody');
    assert.equal(nothing.status, 204);
    assert.equal(nothing.error, null);
  });

  test('a singular write that matches two rows changes nothing', async () => {
    const { error, status } = await alice.client.from('tenants').update({ unit: 'Z9' }).eq('property_id', property.id).select().single();
    assert.equal(status, 406);
    assert.equal(error.code, 'PGRST116');
    const { data } = await alice.client.from('tenants').select('id').eq('unit', 'Z9');
    assert.deepEqual(data, []);
  });

  test('delete by id: 204; with select: the deleted rows', async () => {
    const { data: note } = await alice.client.from('notifications').insert({ title: 'À supprimer', user_id: alice.user.id }).select().single();
    const removed = await alice.client.from('notifications').delete().eq('id', note.id).select();
    assert.equal(removed.status, 200);
    assert.equal(removed.data[0].title, 'À supprimer');
    const plain = await alice.client.from('notifications').delete().eq('read', true);
    assert.equal(plain.status, 204);
    assert.equal(plain.error, null);
  });

  test('another account cannot touch the rows: update 204 and unchanged; insert 42501', async () => {
    const update = await bob.client.from('tenants').update({ name: 'Piraté' }).eq('id', moussa.id);
    assert.equal(update.status, 204);
    const { data } = await alice.client.from('tenants').select('name').eq('id', moussa.id).single();
    assert.equal(data.name, 'Moussa');

    const insert = await bob.client.from('properties').insert([{ name: 'X', address: 'Y', units: 1, user_id: alice.user.id }]);
    assert.equal(insert.status, 403);
    assert.equal(insert.error.code, '42501');
    assert.equal(insert.error.message, 'new row violates row-level security policy for table "properties"');

    const anonymous = await anonClient(service).from('properties').insert([{ name: 'X', address: 'Y', units: 1 }]);
    assert.equal(anonymous.status, 401);
    assert.equal(anonymous.error.code, '42501');
    const anonymousRead = await anonClient(service).from('properties').select('*');
    assert.equal(anonymousRead.status, 401);
  });
});

describe('errors', () => {
  test('unknown table, column, relationship and body key', async () => {
    const table = await alice.client.from('tenant').select('*');
    assert.equal(table.status, 404);
    assert.equal(table.error.code, 'PGRST205');
    assert.equal(table.error.message, "Could not find the table 'public.tenant' in the schema cache");
    assert.equal(table.error.hint, "Perhaps you meant the table 'public.tenants'");

    const column = await alice.client.from('tenants').select('nom');
    assert.equal(column.status, 400);
    assert.equal(column.error.code, '42703');
    assert.equal(column.error.message, 'column tenants.nom does not exist');

    const filter = await alice.client.from('tenants').select('*').eq('nom', 'x');
    assert.equal(filter.error.code, '42703');

    const embed = await alice.client.from('tenants').select('*, rooms(id)');
    assert.equal(embed.status, 400);
    assert.equal(embed.error.code, 'PGRST200');

    const key = await alice.client.from('tenants').insert([{ name: 'x', property_id: property.id, nom: 'y' }]);
    assert.equal(key.status, 400);
    assert.equal(key.error.code, 'PGRST204');
    assert.equal(key.error.message, "Could not find the 'nom' column of 'tenants' in the schema cache");
  });

  test('constraint violations', async () => {
    const notNull = await alice.client.from('properties').insert([{ name: 'Sans adresse', address: null, user_id: alice.user.id }]);
    assert.equal(notNull.status, 400);
    assert.equal(notNull.error.code, '23502');
    assert.equal(notNull.error.message, 'null value in column "address" of relation "properties" violates not-null constraint');

    const check = await alice.client.from('properties').insert([{ name: 'N', address: 'A', units: 0, user_id: alice.user.id }]);
    assert.equal(check.status, 400);
    assert.equal(check.error.code, '23514');

    const stillUsed = await alice.client.from('properties').delete().eq('id', property.id);
    assert.equal(stillUsed.status, 409);
    assert.equal(stillUsed.error.code, '23503');
    assert.match(stillUsed.error.message, /^update or delete on table "properties" violates foreign key constraint "\w+_property_id_fkey" on table "\w+"$/);
    const { data: kept } = await alice.client.from('properties').select('id').eq('id', property.id);
    assert.equal(kept.length, 1);

    const missing = await alice.client.from('payments').insert([{ tenant_id: '00000000-0000-4000-8000-000000000000', amount: 1, due_date: '2026-01-01', user_id: alice.user.id }]);
    assert.equal(missing.status, 409);
    assert.equal(missing.error.code, '23503');
    assert.equal(missing.error.details, 'Key (tenant_id)=(00000000-0000-4000-8000-000000000000) is not present in table "tenants".');

    const duplicate = await alice.client.from('app_customization').insert({ owner_id: alice.user.id, app_name: 'Deux' });
    assert.equal(duplicate.status, 409);
    assert.equal(duplicate.error.code, '23505');
  });

  test('query-string syntax, bad JSON and unknown functions', async () => {
    const syntax = await alice.client.from('tenants').select('*').filter('name', 'zz', 'x');
    assert.equal(syntax.status, 400);
    assert.equal(syntax.error.code, 'PGRST100');

    const json = await rawFetch(service, '/rest/v1/tenants', {
      method: 'POST',
      headers: { apikey: service.anonKey, Authorization: `Bearer ${alice.session.access_token}`, 'Content-Type': 'application/json' },
      body: '{"name":',
    });
    assert.equal(json.status, 400);
    assert.equal((await json.json()).code, 'PGRST102');

    const rpc = await alice.client.rpc('does_not_exist', { p_limit: 5 });
    assert.equal(rpc.status, 404);
    assert.equal(rpc.error.code, 'PGRST202');
    assert.equal(rpc.error.message, 'Could not find the function public.does_not_exist(p_limit) in the schema cache');
  });
});
