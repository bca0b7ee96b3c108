import { Plus } from 'lucide-react'
import { useCallback, useEffect, useMemo, useState } from 'react'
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
import { toast } from '../../core/toast'
import { saveRecord, type Payment, type Property, type Tenant } from '../shared'
import { PAYMENT_STATUS_FILTERS, type PaymentFormState } from './payment'
import { PaymentForm } from './PaymentForm'
import { paymentPayload } from './paymentForm'
import { PaymentRow } from './PaymentRow'
import { readPaymentLists } from './readPaymentLists'
import { visiblePayments } from './visiblePayments'

/** The register of rent payments: list, search, status filter, and a dialog to record or edit one. */
export function PaymentsPage() {
  const { user } = useAuth()
  const [payments, setPayments] = useState<Payment[]>([])
  const [tenants, setTenants] = useState<Tenant[]>([])
  const [properties, setProperties] = useState<Property[]>([])
  const [loading, setLoading] = useState(true)
  const [search, setSearch] = useState('')
  const [statusFilter, setStatusFilter] = useState('all')
  const dialog = useRecordDialog<Payment>()

  const load = useCallback(async () => {
    setLoading(true)
    const lists = await readPaymentLists()
    if (lists) {
      setPayments(lists.payments)
      setTenants(lists.tenants)
      setProperties(lists.properties)
    } else {
      toast({ title: 'Erreur', description: 'Impossible de charger les données.', variant: 'destructive' })
    }
    setLoading(false)
  }, [])

  useEffect(() => {
    void load()
  }, [load])

  const save = async (form: PaymentFormState) => {
    if (!user) return
    const saved = await saveRecord('payments', paymentPayload(form, user.id), dialog.editing?.id ?? null, {
      added: 'Paiement ajouté avec succès.',
      updated: 'Paiement mis à jour avec succès.',
      failed: 'Échec de la sauvegarde du paiement.',
    })
    if (!saved) return
    void load()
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
