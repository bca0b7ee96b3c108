// The six server functions through the real supabase-js client (client.rpc), each with its
// main path and its main error, as the team, hotel and administration pages call them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { anonClient, freshEmail, serviceClient, signedInClient, startService, stopService } from './harness.mjs';

let service;
let alice;
let bob;
let admin;

/** The service's local calendar day, `days` from today, as YYYY-MM-DD. */
function localDay(days = 0) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** A hotel, a room and a booking of 3 nights at 15 000 FCFA, made as the page makes them. */
async function bookingOf(account, guest = 'Awa Ndiaye') {
  const db = account.client;
  const { data: hotel } = await db
    .from('properties')
    .insert([{ name: 'Hôtel Teranga', type: 'Hotel', address: 'Dakar', units: 10, user_id: account.user.id }])
    .select()
    .single();
  const { data: room } = await db
    .from('rooms')
    .insert([{ property_id: hotel.id, room_number: '101', room_type: 'Standard', price_per_night: 15000 }])
    .select()
    .single();
  const { data: booking, error } = await db
    .from('room_bookings')
    .insert([{ property_id: hotel.id, room_id: room.id, guest_name: guest, check_in_date: '2026-03-01',
      check_out_date: '2026-03-04', number_of_guests: 1, price_per_night: 15000, deposit: 0 }])
    .select()
    .single();
  assert.equal(error, null);
  return booking;
}

before(async () => {
  const adminEmail = freshEmail('direction');
  service = await startService({ env: { DOMIVEL_SUPER_ADMINS: adminEmail } });
  alice = await signedInClient(service, { fullName: 'Alice Diallo' });
  bob = await signedInClient(service, { fullName: 'Bob Sarr' });
  admin = await signedInClient(service, { email: adminEmail, fullName: 'Direction' });
});

after(async () => {
  await stopService(service);
});

describe('grant_subscription', () => {
  test('the super administrator sets the plan and its end date', async () => {
    const { data: plans } = await admin.client.from('subscription_plans').select('*');
    const plan = plans.find((p) => p.duration_days === 90);
    const { data, error, status } = await admin.client.rpc('grant_subscription', {
      p_user_id: alice.user.id, p_plan_id: plan.id, p_duration_days: plan.duration_days,
    });
    assert.equal(error, null);
    assert.equal(status, 204);
    assert.equal(data, null);
    const { data: profile } = await alice.client
      .from('profiles').select('subscription_plan_id, subscription_end_date, subscription_plans(name)').eq('id', alice.user.id).single();
    assert.deepEqual(profile, {
      subscription_plan_id: plan.id, subscription_end_date: localDay(90), subscription_plans: { name: plan.name },
    });
  });

  test('anyone else is refused with 42501 and changes nothing', async () => {
    const { data: plans } = await bob.client.from('subscription_plans').select('*');
    const { error, status } = await bob.client.rpc('grant_subscription', {
      p_user_id: bob.user.id, p_plan_id: plans[0].id, p_duration_days: 365,
    });
    assert.equal(status, 403);
    assert.equal(error.code, '42501');
    assert.match(error.message, /super administrateur/);
    const { data: profile } = await bob.client.from('profiles').select('subscription_plan_id').eq('id', bob.user.id).single();
    assert.equal(profile.subscription_plan_id, null);
  });
});

describe('generate_room_receipt', () => {
  test('one row with every receipt field, numbered per owner and year', async () => {
    const booking = await bookingOf(alice);
    await alice.client.from('room_payments').insert([{ booking_id: booking.id, room_id: booking.room_id,
      property_id: booking.property_id, amount: 15000, payment_method: 'Mobile Money', reference: '',
      payment_type: 'booking', notes: '' }]);
    const { data, error } = await alice.client.rpc('generate_room_receipt', { p_booking_id: booking.id });
    assert.equal(error, null);
    assert.equal(data.length, 1);
    const year = localDay().slice(0, 4);
    assert.deepEqual({ ...data[0], booking_date: typeof data[0].booking_date }, {
      receipt_number: `REC-${year}-000001`, booking_date: 'string', guest_name: 'Awa Ndiaye',
      hotel_name: 'Hôtel Teranga', room_number: '101', check_in: '2026-03-01', check_out: '2026-03-04',
      nights: 3, price_per_night: 15000, total_amount: 45000, amount_paid: 15000, balance: 30000,
      payment_status: 'partial',
    });
    assert.match(data[0].booking_date, /^\d{4}-\d{2}-\d{2}$/);

    // The same booking keeps its number; the owner's next booking gets the next one; Bob counts apart.
    const again = await alice.client.rpc('generate_room_receipt', { p_booking_id: booking.id });
    assert.equal(again.data[0].receipt_number, `REC-${year}-000001`);
    const second = await alice.client.rpc('generate_room_receipt', { p_booking_id: (await bookingOf(alice)).id });
    assert.equal(second.data[0].receipt_number, `REC-${year}-000002`);
    const bobs = await bob.client.rpc('generate_room_receipt', { p_booking_id: (await bookingOf(bob)).id });
    assert.equal(bobs.data[0].receipt_number, `REC-${year}-000001`);
  });

  test("another account's booking gives an empty list; a malformed id an error", async () => {
    const booking = await bookingOf(alice, 'Privé');
    const { data, error } = await bob.client.rpc('generate_room_receipt', { p_booking_id: booking.id });
    assert.equal(error, null);
    assert.deepEqual(data, []);
    const malformed = await alice.client.rpc('generate_room_receipt', { p_booking_id: 'pas-un-id' });
    assert.equal(malformed.status, 400);
    assert.equal(malformed.error.code, '22P02');
  });
});

describe('generate_invitation_token', () => {
  test('a random URL-safe token of 32 bytes', async () => {
    const first = await alice.client.rpc('generate_invitation_token');
    const second = await alice.client.rpc('generate_invitation_token');
    assert.equal(first.error, null);
    assert.match(first.data, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(Buffer.from(first.data, 'base64url').length, 32);
    assert.notEqual(first.data, second.data);
  });

  test('nobody signed in gets 42501', async () => {
    const { data, error, status } = await anonClient(service).rpc('generate_invitation_token');
    assert.equal(data, null);
    assert.equal(status, 401);
    assert.equal(error.code, '42501');
  });
});

describe('activity log and team figures', () => {
  test('log_activity files under the caller; get_recent_activities lists the newest first', async () => {
    const logged = await alice.client.rpc('log_activity', {
      p_performed_by: 'Alice Diallo', p_action_type: 'create', p_description: 'Invitation envoyée à Fatou (f@example.sn)',
      p_entity_type: 'team_member', p_entity_id: 'abc', p_entity_name: 'Fatou',
    });
    assert.equal(logged.error, null);
    await alice.client.rpc('log_activity', {
      p_performed_by: 'Alice Diallo', p_action_type: 'update', p_description: 'Statut de Fatou changé en suspendu',
      p_entity_type: null, p_entity_id: null, p_entity_name: null,
    });
    const { data, error } = await alice.client.rpc('get_recent_activities', { p_owner_id: alice.user.id, p_limit: 50 });
    assert.equal(error, null);
    assert.deepEqual(data.map((e) => [e.action_type, e.entity_name]), [['update', null], ['create', 'Fatou']]);
    assert.equal(data[1].id, logged.data);
    assert.equal(data[1].performed_by, 'Alice Diallo');
    assert.equal(data[1].description, 'Invitation envoyée à Fatou (f@example.sn)');
    assert.ok(!Number.isNaN(Date.parse(data[1].created_at)));

    const limited = await alice.client.rpc('get_recent_activities', { p_owner_id: alice.user.id, p_limit: 1 });
    assert.equal(limited.data.length, 1);
    // Alice's log is not Bob's to read.
    const foreign = await bob.client.rpc('get_recent_activities', { p_owner_id: alice.user.id, p_limit: 50 });
    assert.deepEqual(foreign.data, []);
  });

  test('an argument name that is not the function’s is PGRST202', async () => {
    const { error, status } = await alice.client.rpc('log_activity', { p_action: 'create' });
    assert.equal(status, 404);
    assert.equal(error.code, 'PGRST202');
    assert.equal(error.message, 'Could not find the function public.log_activity(p_action) in the schema cache');
  });

  test("get_team_stats counts the caller's team and today's activities", async () => {
    const carol = await signedInClient(service, { fullName: 'Carol' });
    const permissions = { can_view: true, can_create: false, can_edit: false, can_delete: false };
    const { error } = await carol.client.from('team_members').insert([
      { full_name: 'Fatou', email: 'fatou@example.sn', role: 'receptionist', status: 'pending', permissions },
      { full_name: 'Ousmane', email: 'ousmane@example.sn', role: 'manager', status: 'active', permissions },
      { full_name: 'Khady', email: 'khady@example.sn', role: 'member', status: 'suspended', permissions },
    ]);
    assert.equal(error, null);
    await carol.client.rpc('log_activity', { p_performed_by: 'Carol', p_action_type: 'login', p_description: 'Connexion' });
    const { data } = await carol.client.rpc('get_team_stats', { p_owner_id: carol.user.id });
    assert.deepEqual(data, [{ total_members: 3, active_members: 1, pending_invitations: 1, total_activities_today: 1 }]);
    const foreign = await bob.client.rpc('get_team_stats', { p_owner_id: carol.user.id });
    assert.deepEqual(foreign.data, [{ total_members: 0, active_members: 0, pending_invitations: 0, total_activities_today: 0 }]);
    const malformed = await carol.client.rpc('get_team_stats', { p_owner_id: 'moi' });
    assert.equal(malformed.error.code, '22P02');
  });

  test('the service role has no account to file an entry under', async () => {
    const { error } = await serviceClient(service).rpc('log_activity', {
      p_performed_by: 'x', p_action_type: 'login', p_description: 'x',
    });
    assert.equal(error.code, '42501');
  });
});
