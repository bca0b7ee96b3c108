import { useId } from 'react'
import { Input } from '../../core/components'
import { FormActions, FormField, FormGrid, SelectInput, useRecordForm } from '../../core/page'
import { fieldText, useTenantTakeOver, type Payment, type Property, type Tenant } from '../shared'
import { asksPaymentDetails, PAYMENT_STATUS_OPTIONS, type PaymentFormState } from './payment'
import { paymentFormFor } from './paymentForm'

interface PaymentFormProps {
  payment: Payment | null
  tenants: readonly Tenant[]
  /** Handed over with the tenants; the form does not use it. */
  properties: readonly Property[]
  onSave: (form: PaymentFormState) => Promise<void> | void
}

/**
 * The fields of a rent payment. Choosing a tenant brings in the tenant's property and rent; the
 * payment date, method and reference are asked only for a paid status, and keep their values
 * while hidden.
 */
export function PaymentForm({ payment, tenants, onSave }: PaymentFormProps) {
  const { form, setForm, saving, submit } = useRecordForm(() => paymentFormFor(payment), onSave)
  const id = useId()

  useTenantTakeOver(form.tenant_id, tenants, ({ property_id, rent }) =>
    setForm((current) => ({ ...current, property_id, amount: rent })),
  )

  const change = (field: keyof PaymentFormState & string) => (event: { target: { value: string } }) =>
    setForm((current) => ({ ...current, [field]: event.target.value }))

  return (
    <form onSubmit={submit}>
      <FormGrid columns={2}>
        <FormField label="Locataire" htmlFor={`${id}-tenant`}>
          <SelectInput id={`${id}-tenant`} required value={fieldText(form.tenant_id)} onChange={change('tenant_id')}>
            <option value="">Sélectionner un locataire</option>
            {tenants.map((tenant) => (
              <option key={tenant.id} value={tenant.id}>
                {tenant.name}
              </option>
            ))}
          </SelectInput>
        </FormField>
        <FormField label="Montant (FCFA)" htmlFor={`${id}-amount`}>
          <Input id={`${id}-amount`} type="number" step="any" required value={fieldText(form.amount)} onChange={change('amount')} />
        </FormField>
        <FormField label="Date d'échéance" htmlFor={`${id}-due`}>
          <Input id={`${id}-due`} type="date" required value={fieldText(form.due_date)} onChange={change('due_date')} />
        </FormField>
        <FormField label="Statut" htmlFor={`${id}-status`}>
          <SelectInput id={`${id}-status`} value={fieldText(form.status)} onChange={change('status')}>
            {PAYMENT_STATUS_OPTIONS.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </SelectInput>
        </FormField>
        {asksPaymentDetails(form.status) && (
          <>
            <FormField label="Date de paiement" htmlFor={`${id}-paid`}>
              <Input id={`${id}-paid`} type="date" value={fieldText(form.paid_date)} onChange={change('paid_date')} />
            </FormField>
            <FormField label="Méthode" htmlFor={`${id}-method`}>
              <Input id={`${id}-method`} placeholder="Ex: Mobile Money" value={fieldText(form.method)} onChange={change('method')} />
            </FormField>
            <FormField label="Référence" htmlFor={`${id}-reference`}>
              <Input id={`${id}-reference`} value={fieldText(form.reference)} onChange={change('reference')} />
            </FormField>
          </>
        )}
      </FormGrid>
      <FormActions saving={saving} />
    </form>
  )
}
