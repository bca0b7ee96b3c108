import { Plus } from 'lucide-react'
import { useMemo, useState } from 'react'
import { Card, CardContent } from '../../core/components'
import {
  FilterSelect,
  GradientButton,
  LoadingRing,
  PageHeader,
  RecordDialog,
  SearchField,
  SearchRow,
  rowEntrance,
  useProgressiveList,
  useRecordDialog,
} from '../../core/page'
import { useAuth } from '../../core/session'
import { saveRecord, useLoadedLists, type Payment } from '../shared'
import { PAYMENT_STATUS_FILTERS, type PaymentFormState } from './payment'
import { PaymentForm } from './PaymentForm'
import { paymentPayload } from './paymentForm'
import { PaymentRow } from './PaymentRow'
import { readPaymentLists, type PaymentLists } from './readPaymentLists'
import { visiblePayments } from './visiblePayments'

const NO_LISTS: PaymentLists = { payments: [], tenants: [], properties: [] }

/** The register of rent payments: list, search, status filter, and a dialog to record or edit one. */
export function PaymentsPage() {
  const { user } = useAuth()
  const { lists, loading, reload } = useLoadedLists(readPaymentLists, NO_LISTS, 'Impossible de charger les données.')
  const { payments, tenants, properties } = lists
  const [search, setSearch] = useState('')
  const [statusFilter, setStatusFilter] = useState('all')
  const dialog = useRecordDialog<Payment>()

  const save = async (form: PaymentFormState) => {
    if (!user) return
    const saved = await saveRecord('payments', paymentPayload(form, user.id), dialog.editing?.id ?? null, {
      added: 'Paiement ajouté avec succès.',
      updated: 'Paiement mis à jour avec succès.',
      failed: 'Échec de la sauvegarde du paiement.',
    })
    if (!saved) return
    void reload()
    dialog.finish()
  }

  const visible = useMemo(() => visiblePayments(payments, search, statusFilter), [payments, search, statusFilter])
  const { shown, hasMore, sentinelRef } = useProgressiveList(visible)

  return (
    <div className="space-y-6">
      <PageHeader
        title="Paiements"
        description="Suivez tous les paiements de loyers"
        action={
          <GradientButton onClick={dialog.openForNew}>
            <Plus aria-hidden="true" />
            Enregistrer un paiement
          </GradientButton>
        }
      />
      <SearchRow>
        <SearchField value={search} onChange={setSearch} placeholder="Rechercher un paiement..." />
        <FilterSelect value={statusFilter} onChange={setStatusFilter} options={PAYMENT_STATUS_FILTERS} label="Filtrer par statut" />
      </SearchRow>
      {loading ? (
        <LoadingRing />
      ) : (
        <Card>
          <CardContent className="space-y-3 pt-6">
            {shown.map((payment, index) => (
              <PaymentRow
                key={payment.id}
                payment={payment}
                entrance={rowEntrance(index, 'left')}
                onEdit={() => dialog.openForEdit(payment)}
              />
            ))}
            {hasMore && <div ref={sentinelRef} aria-hidden="true" className="h-px" />}
          </CardContent>
        </Card>
      )}
      <RecordDialog
        open={dialog.open}
        onOpenChange={dialog.setOpen}
        title={dialog.editing ? 'Modifier le paiement' : 'Enregistrer un paiement'}
        width="wide"
      >
        <PaymentForm payment={dialog.editing} tenants={tenants} properties={properties} onSave={save} />
      </RecordDialog>
    </div>
  )
}
