// The service's own rules through the real supabase-js client: what it fills in for the page
// (owner columns, a booking's status and figures), the notifications and the invitation e-mail
// it writes, and the scheduled checks, also across restarts.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { readOutbox, serviceClient, signedInClient, startService, stopService } from './harness.mjs';

/** The service's local calendar day, `days` from today, as YYYY-MM-DD. */
function localDay(days = 0) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** A property of the account with one tenant, as the rental pages create them. */
async function tenantOf(account, name = 'Moussa') {
  const { data: property } = await account.client.from('properties')
    .insert([{ name: 'Résidence Awa', type: 'Appartement', address: 'Dakar', units: 2, user_id: account.user.id }])
    .select().single();
  const { data: tenant } = await account.client.from('tenants')
    .insert([{ name, property_id: property.id, rent_amount: 150000, user_id: account.user.id }])
    .select().single();
  return tenant;
}

describe('what the service fills in', () => {
  let service;
  let alice;
  let bob;
  let hotel;
  let room;

  before(async () => {
    service = await startService();
    alice = await signedInClient(service, { fullName: 'Alice Diallo' });
    bob = await signedInClient(service, { fullName: 'Bob Sarr' });
    ({ data: hotel } = await alice.client.from('properties')
      .insert([{ name: 'Hôtel Teranga', type: 'Hotel', address: 'Dakar', units: 10, user_id: alice.user.id }])
      .select().single());
    ({ data: room } = await alice.client.from('rooms')
      .insert([{ property_id: hotel.id, room_number: '101', room_type: 'Standard', floor: 1, capacity: 2,
        price_per_night: 15000, status: 'available', amenities: [], description: '' }])
      .select().single());
  });

  after(async () => {
    await stopService(service);
  });

  /** Books Alice's room the way the booking dialog does (no status, no owner, no figures). */
  async function book(checkIn, checkOut, price, guest = 'Awa Ndiaye') {
    const { data, error } = await alice.client.from('room_bookings')
      .insert([{ property_id: hotel.id, room_id: room.id, guest_name: guest, guest_email: '', guest_phone: '',
        guest_id_number: '', check_in_date: checkIn, check_out_date: checkOut, number_of_guests: 1,
        price_per_night: price, deposit: 0, payment_method: '', special_requests: '', notes: '' }])
      .select().single();
    assert.equal(error, null);
    return data;
  }

  /** Records a payment the way the payment dialog does; returns the new row's id. */
  async function pay(booking, amount) {
    const { error } = await alice.client.from('room_payments')
      .insert([{ booking_id: booking.id, room_id: booking.room_id, property_id: booking.property_id, amount,
        payment_method: 'Mobile Money', reference: '', payment_type: 'booking', notes: '' }]);
    assert.equal(error, null);
    const { data } = await alice.client.from('room_payments').select('id').eq('booking_id', booking.id)
      .order('created_at', { ascending: false }).limit(1).single();
    return data.id;
  }

  async function figures(booking) {
    const { data } = await alice.client.from('room_bookings')
      .select('status, total_amount, amount_paid, payment_status').eq('id', booking.id).single();
    return data;
  }

  test('the three plans and the settings row are there from the start', async () => {
    const admin = serviceClient(service);
    const { data: plans } = await admin.from('subscription_plans').select('name, duration_days').order('duration_days');
    assert.deepEqual(plans.map((p) => p.duration_days), [30, 90, 365]);
    const { data: settings, error } = await admin.from('app_settings').select('id, app_name').eq('id', 1).single();
    assert.equal(error, null);
    assert.equal(settings.id, 1);
    // Everyone signed in reads the plans.
    const { data: seen } = await bob.client.from('subscription_plans').select('id');
    assert.equal(seen.length, 3);
  });

  test('owner columns the page leaves out belong to the caller; someone else’s id is refused', async () => {
    const booking = await book('2026-05-01', '2026-05-02', 15000);
    await pay(booking, 1000);
    await alice.client.from('team_members').insert([{ full_name: 'Fatou Sow', email: 'fatou@example.sn',
      phone: '', role: 'member', permissions: { can_view: true, can_create: false, can_edit: false, can_delete: false },
      invitation_token: 't', invitation_sent_at: new Date().toISOString(), status: 'pending' }]);
    for (const table of ['rooms', 'room_bookings', 'room_payments', 'team_members']) {
      const { data } = await alice.client.from(table).select('owner_id');
      assert.ok(data.length > 0, table);
      assert.ok(data.every((row) => row.owner_id === alice.user.id), table);
    }
    const forged = await alice.client.from('rooms').insert([{ property_id: hotel.id, room_number: '102', owner_id: bob.user.id }]);
    assert.equal(forged.error.code, '42501');
  });

  test('booking figures follow the nights, the price and the payments', async () => {
    const cases = [
      { name: '0 nights', dates: ['2026-03-01', '2026-03-01'], steps: [], expected: [0, 0, 'pending'] },
      { name: 'partial', dates: ['2026-03-01', '2026-03-04'], steps: [(b) => pay(b, 15000)], expected: [45000, 15000, 'partial'] },
      { name: 'paid', dates: ['2026-03-01', '2026-03-04'], steps: [(b) => pay(b, 30000), (b) => pay(b, 15000)], expected: [45000, 45000, 'paid'] },
      {
        name: 'a payment deleted',
        dates: ['2026-03-01', '2026-03-04'],
        steps: [(b) => pay(b, 30000), async (b) => {
          const id = await pay(b, 15000);
          const { error } = await alice.client.from('room_payments').delete().eq('id', id);
          assert.equal(error, null);
        }],
        expected: [45000, 30000, 'partial'],
      },
      {
        name: 'price changed',
        dates: ['2026-03-01', '2026-03-04'],
        steps: [(b) => pay(b, 45000), async (b) => {
          const { error } = await alice.client.from('room_bookings').update({ price_per_night: 20000 }).eq('id', b.id);
          assert.equal(error, null);
        }],
        expected: [60000, 45000, 'partial'],
      },
    ];
    for (const c of cases) {
      const booking = await book(c.dates[0], c.dates[1], 15000, c.name);
      assert.equal(booking.status, 'reserved', c.name);
      for (const step of c.steps) await step(booking);
      const [total, paid, status] = c.expected;
      assert.deepEqual(await figures(booking),
        { status: 'reserved', total_amount: total, amount_paid: paid, payment_status: status }, c.name);
    }
  });

  test("a payment into another account's booking is refused and changes nothing", async () => {
    const booking = await book('2026-06-01', '2026-06-03', 15000, 'Client de la chambre refusée');
    const { error } = await bob.client.from('room_payments').insert([{ booking_id: booking.id, room_id: room.id,
      property_id: hotel.id, amount: 30000, payment_method: 'Espèces', payment_type: 'booking' }]);
    assert.equal(error.code, '42501');
    assert.deepEqual(await figures(booking), { status: 'reserved', total_amount: 30000, amount_paid: 0, payment_status: 'pending' });
    // The rules ran inside the refused write and went with it: nobody was told of a payment.
    const { data: told } = await serviceClient(service).from('notifications').select('message').eq('title', 'Paiement reçu');
    assert.ok(told.every((n) => !n.message.includes('Client de la chambre refusée')));
  });

  test('notifications for a booking, a room payment, paid rent and an invitation', async () => {
    const carol = await signedInClient(service, { fullName: 'Carol Ba' });
    const { data: carolHotel } = await carol.client.from('properties')
      .insert([{ name: 'Hôtel Saly', type: 'Hotel', address: 'Saly', units: 3, user_id: carol.user.id }]).select().single();
    const { data: carolRoom } = await carol.client.from('rooms')
      .insert([{ property_id: carolHotel.id, room_number: '7', price_per_night: 20000 }]).select().single();
    const { data: booking } = await carol.client.from('room_bookings')
      .insert([{ property_id: carolHotel.id, room_id: carolRoom.id, guest_name: 'Mamadou', check_in_date: '2026-04-01',
        check_out_date: '2026-04-03', number_of_guests: 2, price_per_night: 20000 }]).select().single();
    await carol.client.from('room_payments').insert([{ booking_id: booking.id, room_id: carolRoom.id,
      property_id: carolHotel.id, amount: 40000, payment_method: 'Espèces', payment_type: 'booking' }]);
    const tenant = await tenantOf(carol, 'Ibrahima');
    const { data: rent } = await carol.client.from('payments').insert([{ tenant_id: tenant.id, property_id: tenant.property_id,
      amount: 150000, due_date: '2026-04-05', status: 'pending', user_id: carol.user.id }]).select().single();
    await carol.client.from('payments').update({ status: 'paid', paid_date: '2026-04-04' }).eq('id', rent.id);
    const token = (await carol.client.rpc('generate_invitation_token')).data;
    await carol.client.from('team_members').insert([{ full_name: 'Aminata', email: 'aminata@example.sn', phone: '',
      role: 'receptionist', permissions: { can_view: true, can_create: false, can_edit: false, can_delete: false },
      invitation_token: token, invitation_sent_at: new Date().toISOString(), status: 'pending' }]);

    const { data: rows } = await carol.client.from('notifications').select('*').eq('user_id', carol.user.id)
      .order('created_at', { ascending: true });
    const nnbsp = '\u202F';
    assert.deepEqual(rows.map((n) => [n.type, n.priority, n.link_to, n.title, n.message, n.read]), [
      ['booking', 'normal', 'room-bookings', 'Nouvelle réservation', 'Réservation de Mamadou, chambre 7, du 01/04/2026 au 03/04/2026.', false],
      ['payment', 'normal', 'room-bookings', 'Paiement reçu', `Paiement de 40${nnbsp}000 FCFA reçu pour la réservation de Mamadou.`, false],
      ['payment', 'normal', 'payments', 'Loyer payé', `Ibrahima a payé son loyer de 150${nnbsp}000 FCFA (échéance du 05/04/2026).`, false],
      ['info', 'normal', 'team', 'Invitation envoyée', 'Une invitation a été envoyée à Aminata (aminata@example.sn).', false],
    ]);

    const mail = (await readOutbox(service)).filter((m) => m.to === 'aminata@example.sn');
    assert.equal(mail.length, 1);
    assert.equal(mail[0].subject, "Invitation à rejoindre l'équipe de Carol Ba sur Domivel");
    assert.ok(mail[0].body.includes(`Votre code d'invitation :\r\n${token}\r\n`));
    assert.ok(mail[0].body.includes('en tant que Réceptionniste.'));
  });

  test("a second account never sees the first one's notifications", async () => {
    const { data: alices } = await serviceClient(service).from('notifications').select('id').eq('user_id', alice.user.id);
    assert.ok(alices.length > 0);
    const { data: seen } = await bob.client.from('notifications').select('id, user_id');
    assert.ok(seen.every((n) => n.user_id === bob.user.id));
    const { data: touched } = await bob.client.from('notifications').update({ read: true }).eq('id', alices[0].id).select();
    assert.deepEqual(touched, []);
  });
});

describe('the scheduled checks', () => {
  let dataDir;

  after(async () => {
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  test('run at each start: overdue rent and ending contracts, each notified exactly once', async () => {
    const first = await startService({ keepData: true });
    dataDir = first.dataDir;
    const alice = await signedInClient(first, { fullName: 'Alice' });
    const tenant = await tenantOf(alice);
    const row = { tenant_id: tenant.id, property_id: tenant.property_id, amount: 150000, user_id: alice.user.id };
    const { data: late } = await alice.client.from('payments')
      .insert([{ ...row, due_date: localDay(-1), status: 'pending' }]).select().single();
    const { data: onTime } = await alice.client.from('payments')
      .insert([{ ...row, due_date: localDay(0), status: 'pending' }]).select().single();
    const contract = { tenant_id: tenant.id, property_id: tenant.property_id, start_date: '2025-01-01', rent_amount: 150000, user_id: alice.user.id, status: 'active' };
    const { data: ending } = await alice.client.from('contracts').insert([{ ...contract, end_date: localDay(10) }]).select().single();
    const { data: ended } = await alice.client.from('contracts').insert([{ ...contract, end_date: localDay(-1) }]).select().single();
    await stopService(first);

    for (let start = 1; start <= 2; start += 1) {
      const service = await startService({ dataDir });
      try {
        const db = serviceClient(service);
        const status = async (table, id) => (await db.from(table).select('status').eq('id', id).single()).data.status;
        assert.equal(await status('payments', late.id), 'overdue');
        assert.equal(await status('payments', onTime.id), 'pending');
        assert.equal(await status('contracts', ending.id), 'expiring_soon');
        assert.equal(await status('contracts', ended.id), 'expired');
        const { data: notes } = await db.from('notifications').select('type, priority, link_to, title').eq('user_id', alice.user.id)
          .order('title');
        assert.deepEqual(notes, [
          { type: 'contract', priority: 'high', link_to: 'contracts', title: 'Contrat bientôt expiré' },
          { type: 'contract', priority: 'high', link_to: 'contracts', title: 'Contrat expiré' },
          { type: 'payment', priority: 'urgent', link_to: 'payments', title: 'Paiement en retard' },
        ], `after start ${start}`);
      } finally {
        await stopService(service);
      }
    }
  });

  test('and again every DOMIVEL_JOB_INTERVAL_SECONDS while the service runs', async () => {
    const service = await startService({ env: { DOMIVEL_JOB_INTERVAL_SECONDS: '1' } });
    try {
      const alice = await signedInClient(service, { fullName: 'Alice' });
      const tenant = await tenantOf(alice);
      const { data: late } = await alice.client.from('payments').insert([{ tenant_id: tenant.id, property_id: tenant.property_id,
        amount: 90000, due_date: localDay(-1), status: 'pending', user_id: alice.user.id }]).select().single();
      const overdueNotes = async () => (await alice.client.from('notifications').select('message')
        .eq('user_id', alice.user.id).eq('title', 'Paiement en retard')).data;
      const deadline = Date.now() + 15000;
      while ((await overdueNotes()).length === 0 && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const { data: payment } = await alice.client.from('payments').select('status').eq('id', late.id).single();
      assert.equal(payment.status, 'overdue');
      // Two more runs of the timer change nothing.
      await new Promise((resolve) => setTimeout(resolve, 2200));
      assert.deepEqual(await overdueNotes(), [{ message: `Le loyer de 90\u202F000 FCFA dû le ${localDay(-1).split('-').reverse().join('/')} par Moussa est en retard.` }]);
    } finally {
      await stopService(service);
    }
  });
});
