import { useId } from 'react'
import { Input } from '../../core/components'
import { FormActions, FormField, FormGrid, SelectInput, useRecordForm } from '../../core/page'
import { fieldText, useTenantTakeOver, type Contract, type Tenant } from '../shared'
import { CONTRACT_STATUS_OPTIONS, type ContractFormState } from './contract'
import { contractFormFor } from './contractForm'

interface ContractFormProps {
  contract: Contract | null
  tenants: readonly Tenant[]
  onSave: (form: ContractFormState) => Promise<void> | void
}

/** The fields of a contract; choosing a tenant brings in the tenant's property and rent. */
export function ContractForm({ contract, tenants, onSave }: ContractFormProps) {
  const { form, setForm, saving, submit } = useRecordForm(() => contractFormFor(contract), onSave)
  const id = useId()

  useTenantTakeOver(form.tenant_id, tenants, ({ property_id, rent }) =>
    setForm((current) => ({ ...current, property_id, rent_amount: rent })),
  )

  const change = (field: keyof ContractFormState & string) => (event: { target: { value: string } }) =>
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
        <FormField label="Loyer (FCFA)" htmlFor={`${id}-rent`}>
          <Input id={`${id}-rent`} type="number" step="any" required value={fieldText(form.rent_amount)} onChange={change('rent_amount')} />
        </FormField>
        <FormField label="Date de début" htmlFor={`${id}-start`}>
          <Input id={`${id}-start`} type="date" required value={fieldText(form.start_date)} onChange={change('start_date')} />
        </FormField>
        <FormField label="Date de fin" htmlFor={`${id}-end`}>
          <Input id={`${id}-end`} type="date" required value={fieldText(form.end_date)} onChange={change('end_date')} />
        </FormField>
        <FormField label="Caution (FCFA)" htmlFor={`${id}-deposit`}>
          <Input id={`${id}-deposit`} type="number" step="any" value={fieldText(form.deposit)} onChange={change('deposit')} />
        </FormField>
        <FormField label="Statut" htmlFor={`${id}-status`}>
          <SelectInput id={`${id}-status`} value={fieldText(form.status)} onChange={change('status')}>
            {CONTRACT_STATUS_OPTIONS.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </SelectInput>
        </FormField>
      </FormGrid>
      <FormActions saving={saving} />
    </form>
  )
}
