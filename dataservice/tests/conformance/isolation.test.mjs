// Two accounts and an anonymous visitor against every table, through the real client: each
// account reads and changes only its own rows; writes naming the other account are refused.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { anonClient, serviceClient, signedInClient, startService, stopService } from './harness.mjs';

let service;
let admin;
const accounts = {}; // a, b: { client, user, rows: { table: row } }

// Creates one row in every owned table for `account`, through its own client.
async function seed(account) {
  const db = account.client;
  const me = account.user.id;
  const one = async (table, row) => {
    const { data, error } = await db.from(table).insert([row]).select().single();
    assert.equal(error, null, `${table}: ${error?.message}`);
    return data;
  };
  const rows = {};
  rows.properties = await one('properties', { name: 'Hôtel', type: 'Hotel', address: 'Rue', units: 3, user_id: me });
  rows.tenants = await one('tenants', { name: 'Locataire', property_id: rows.properties.id, user_id: me });
  rows.contracts = await one('contracts', {
    tenant_id: rows.tenants.id, property_id: rows.properties.id, start_date: '2026-01-01', end_date: '2026-12-31',
    rent_amount: 1000, status: 'active', user_id: me,
  });
  rows.payments = await one('payments', {
    tenant_id: rows.tenants.id, property_id: rows.properties.id, amount: 1000, due_date: '2026-01-05', status: 'paid', user_id: me,
  });
  rows.rooms = await one('rooms', { property_id: rows.properties.id, room_number: '101', amenities: ['wifi'] });
  rows.room_bookings = await one('room_bookings', {
    property_id: rows.properties.id, room_id: rows.rooms.id, guest_name: 'Client', check_in_date: '2026-02-01',
    check_out_date: '2026-02-03', number_of_guests: 1, price_per_night: 20000, deposit: 0, payment_method: '',
  });
  rows.room_payments = await one('room_payments', {
    booking_id: rows.room_bookings.id, room_id: rows.rooms.id, property_id: rows.properties.id, amount: 20000,
    payment_method: 'Espèces', reference: '', payment_type: 'booking', notes: '',
  });
  rows.team_members = await one('team_members', { full_name: 'Membre', email: 'membre@example.fr' });
  rows.app_customization = await one('app_customization', { owner_id: me, app_name: 'Marque' });
  rows.activity_logs = await one('activity_logs', { action_type: 'create', description: 'x' });
  // Notifications come from the service.
  const { data: note, error } = await admin
    .from('notifications')
    .insert({ user_id: me, title: 'Bienvenue', type: 'info' })
    .select()
    .single();
  assert.equal(error, null);
  rows.notifications = note;
  return rows;
}

// Owned tables: the owner column, and a column to change.
const owned = [
  ['properties', 'user_id', { name: 'Changé' }],
  ['tenants', 'user_id', { name: 'Changé' }],
  ['contracts', 'user_id', { status: 'terminated' }],
  ['payments', 'user_id', { method: 'Changé' }],
  ['notifications', 'user_id', { read: true }],
  ['rooms', 'owner_id', { description: 'Changé' }],
  ['room_bookings', 'owner_id', { notes: 'Changé' }],
  ['room_payments', 'owner_id', { notes: 'Changé' }],
  ['team_members', 'owner_id', { notes: 'Changé' }],
  ['app_customization', 'owner_id', { app_name: 'Changé' }],
  ['activity_logs', 'owner_id', { description: 'Changé' }],
];

const generated = ['id', 'created_at', 'updated_at', 'total_amount', 'amount_paid', 'payment_status'];

before(async () => {
  service = await startService({ env: { DOMIVEL_SUPER_ADMINS: 'direction@example.fr' } });
  admin = serviceClient(service);
  for (const name of ['a', 'b']) {
    accounts[name] = await signedInClient(service, { fullName: `Compte ${name.toUpperCase()}` });
  }
  for (const name of ['a', 'b']) accounts[name].rows = await seed(accounts[name]);
});

after(async () => {
  await stopService(service);
});

async function asService(table, id) {
  const { data, error } = await admin.from(table).select('*').eq('id', id).single();
  assert.equal(error, null);
  return data;
}

describe('owned tables', () => {
  for (const [table, ownerColumn, change] of owned) {
    test(table, async () => {
      const { a, b } = accounts;
      const target = a.rows[table];

      // Read: each account sees its own row only.
      // (The service adds rows of its own to some tables, e.g. notifications: all must be the account's.)
      for (const account of [a, b]) {
        const { data, error } = await account.client.from(table).select(`id, ${ownerColumn}`);
        assert.equal(error, null);
        assert.ok(data.some((r) => r.id === account.rows[table].id));
        assert.ok(data.every((r) => r[ownerColumn] === account.user.id));
      }
      const single = await b.client.from(table).select('*').eq('id', target.id).single();
      assert.equal(single.error.code, 'PGRST116');

      // Insert with the other's id: 42501, 403.
      const copy = Object.fromEntries(Object.entries(b.rows[table]).filter(([k]) => !generated.includes(k)));
      copy[ownerColumn] = a.user.id;
      const insert = await b.client.from(table).insert([copy]);
      assert.equal(insert.status, 403, JSON.stringify(insert.error));
      assert.equal(insert.error.code, '42501');

      // Update and delete of the other's row: 204, nothing changes.
      const before = await asService(table, target.id);
      const update = await b.client.from(table).update(change).eq('id', target.id);
      assert.equal(update.status, 204);
      const remove = await b.client.from(table).delete().eq('id', target.id);
      assert.equal(remove.status, 204);
      assert.deepEqual(await asService(table, target.id), before);

      // Giving one's own row to the other account is refused.
      if (table !== 'activity_logs') {
        const give = await b.client.from(table).update({ [ownerColumn]: a.user.id }).eq('id', b.rows[table].id);
        assert.equal(give.error?.code, '42501');
        assert.equal((await asService(table, b.rows[table].id))[ownerColumn], b.user.id);
      }

      // Anonymous: nothing, 401.
      const anon = anonClient(service);
      for (const answer of [
        await anon.from(table).select('*'),
        await anon.from(table).insert([copy]),
        await anon.from(table).update(change).eq('id', target.id),
        await anon.from(table).delete().eq('id', target.id),
      ]) {
        assert.equal(answer.status, 401);
        assert.equal(answer.error.code, '42501');
      }
      assert.deepEqual(await asService(table, target.id), before);
    });
  }

  test('a reference to the other account\'s row is refused; an invisible parent embeds as null', async () => {
    const { a, b } = accounts;
    const tenant = await b.client.from('tenants').insert([{ name: 'X', property_id: a.rows.properties.id, user_id: b.user.id }]);
    assert.equal(tenant.error?.code, '42501');
    const booking = await b.client.from('room_payments').insert([{ booking_id: a.rows.room_bookings.id, amount: 1, payment_method: 'Espèces' }]);
    assert.equal(booking.error?.code, '42501');

    const { error } = await admin.from('tenants').insert({ name: 'Orphelin', property_id: a.rows.properties.id, user_id: b.user.id });
    assert.equal(error, null);
    const { data } = await b.client.from('tenants').select('name, properties(name)').eq('name', 'Orphelin');
    assert.deepEqual(data, [{ name: 'Orphelin', properties: null }]);
  });
});

describe('account and platform tables', () => {
  test('users: own row; the name may change, the role never', async () => {
    const { a, b } = accounts;
    const { data } = await a.client.from('users').select('*');
    assert.deepEqual(data.map((u) => u.id), [a.user.id]);
    const role = await a.client.from('users').update({ role: 'super_admin' }).eq('id', a.user.id);
    assert.equal(role.error?.code, '42501');
    assert.equal((await asService('users', a.user.id)).role, 'owner');
    const other = await a.client.from('users').update({ full_name: 'Piraté' }).eq('id', b.user.id);
    assert.equal(other.status, 204);
    assert.equal((await asService('users', b.user.id)).full_name, 'Compte B');
    const insert = await a.client.from('users').insert({ id: crypto.randomUUID(), email: 'x@y.z' });
    assert.equal(insert.error?.code, '42501');
    assert.equal((await anonClient(service).from('users').select('*')).status, 401);
  });

  test('profiles: own row; no self-granted subscription', async () => {
    const { a, b } = accounts;
    const { data } = await a.client.from('profiles').select('*');
    assert.deepEqual(data.map((p) => p.id), [a.user.id]);
    const own = await a.client.from('profiles').update({ full_name: 'A', phone: '77', updated_at: new Date().toISOString() }).eq('id', a.user.id);
    assert.equal(own.error, null);
    const { data: plans } = await a.client.from('subscription_plans').select('*');
    assert.equal(plans.length, 3);
    const grant = await a.client.from('profiles').update({ subscription_plan_id: plans[0].id }).eq('id', a.user.id);
    assert.equal(grant.error?.code, '42501');
    const other = await a.client.from('profiles').update({ full_name: 'Piraté' }).eq('id', b.user.id);
    assert.equal(other.status, 204);
    assert.notEqual((await asService('profiles', b.user.id)).full_name, 'Piraté');
  });

  test('subscription plans and platform settings', async () => {
    const { a } = accounts;
    const plan = await a.client.from('subscription_plans').insert({ name: 'Gratuit', duration_days: 9999 });
    assert.equal(plan.error?.code, '42501');
    const settings = await a.client.from('app_settings').select('*').eq('id', 1).single();
    assert.equal(settings.error?.code, 'PGRST116');
    const write = await a.client.from('app_settings').update({ app_name: 'Piraté' }).eq('id', 1);
    assert.equal(write.status, 204);
    assert.notEqual((await asService('app_settings', 1)).app_name, 'Piraté');
    assert.equal((await anonClient(service).from('subscription_plans').select('*')).status, 401);
  });
});

describe('super administrator', () => {
  test('reads every profile and the paid rent of every account, and edits the platform settings', async () => {
    const chief = await signedInClient(service, { email: 'direction@example.fr', fullName: 'Direction' });
    const { data: me } = await chief.client.from('users').select('role').eq('id', chief.user.id).single();
    assert.equal(me.role, 'super_admin');

    const { count } = await chief.client.from('profiles').select('*', { count: 'exact', head: true });
    assert.equal(count, 3);
    const { data: users } = await chief.client.from('profiles').select('id, full_name, email, subscription_plan_id, subscription_plans(name)');
    assert.equal(users.length, 3);

    const { a } = accounts;
    await a.client.from('payments').insert([{ tenant_id: a.rows.tenants.id, amount: 5, due_date: '2026-04-01', status: 'pending', user_id: a.user.id }]);
    const { data: paid } = await chief.client.from('payments').select('amount').eq('status', 'paid');
    assert.equal(paid.length, 2); // one paid row per account
    const { data: all } = await chief.client.from('payments').select('amount');
    assert.equal(all.length, 2); // pending rent stays private
    assert.deepEqual((await chief.client.from('tenants').select('*')).data, []);

    const settings = await chief.client.from('app_settings').select('*').eq('id', 1).single();
    assert.equal(settings.error, null);
    assert.equal(settings.data.id, 1);
    const saved = await chief.client.from('app_settings').update({ app_name: 'Domivel Pro', logo_url: '', footer_text: '© 2026' }).eq('id', 1);
    assert.equal(saved.error, null);
    assert.equal((await asService('app_settings', 1)).app_name, 'Domivel Pro');
    // Plans are granted through grant_subscription, never by writing the column.
    const grant = await chief.client.from('profiles').update({ subscription_plan_id: null }).eq('id', a.user.id);
    assert.equal(grant.error?.code, '42501');
  });
});
