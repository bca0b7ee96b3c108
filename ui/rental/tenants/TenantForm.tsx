import { useId } from 'react'
import { Input } from '../../core/components'
import { FormActions, FormField, FormGrid, SelectInput, useRecordForm } from '../../core/page'
import type { Property, Tenant } from '../shared'

/** A new tenant's fields as typed, or the loaded row with all its columns and embedded property. */
export type TenantFormState = Omit<Tenant, 'id'> & { id?: string }

export function newTenantState(): TenantFormState {
  return {
    name: '',
    email: '',
    phone: '',
    property_id: '',
    unit: '',
    rent_amount: '',
    lease_start_date: '',
    lease_end_date: '',
    status: 'active',
  }
}

interface TenantFormProps {
  tenant: Tenant | null
  properties: readonly Pick<Property, 'id' | 'name'>[]
  onSave: (form: TenantFormState) => Promise<void> | void
}

type TextField = 'name' | 'email' | 'phone' | 'property_id' | 'unit' | 'rent_amount' | 'lease_start_date' | 'lease_end_date'

export function TenantForm({ tenant, properties, onSave }: TenantFormProps) {
  const { form, setForm, saving, submit } = useRecordForm<TenantFormState>(() => (tenant ? { ...tenant } : newTenantState()), onSave)
  const id = useId()

  const fieldProps = (field: TextField) => ({
    id: `${id}-${field}`,
    value: form[field] ?? '',
    onChange: (event: { target: { value: string } }) => {
      const value = event.target.value
      setForm((current) => ({ ...current, [field]: value }))
    },
  })

  return (
    <form onSubmit={submit} className="grid gap-4">
      <FormGrid columns={2}>
        <FormField label="Nom" htmlFor={`${id}-name`}>
          <Input {...fieldProps('name')} required />
        </FormField>
        <FormField label="Email" htmlFor={`${id}-email`}>
          <Input {...fieldProps('email')} type="email" />
        </FormField>
        <FormField label="Téléphone" htmlFor={`${id}-phone`}>
          <Input {...fieldProps('phone')} />
        </FormField>
        <FormField label="Propriété" htmlFor={`${id}-property_id`}>
          <SelectInput {...fieldProps('property_id')} required>
            <option value="">Sélectionner une propriété</option>
            {properties.map((property) => (
              <option key={property.id} value={property.id}>
                {property.name}
              </option>
            ))}
          </SelectInput>
        </FormField>
        <FormField label="Unité" htmlFor={`${id}-unit`}>
          <Input {...fieldProps('unit')} />
        </FormField>
        <FormField label="Loyer (FCFA)" htmlFor={`${id}-rent_amount`}>
          <Input {...fieldProps('rent_amount')} type="number" />
        </FormField>
        <FormField label="Début du bail" htmlFor={`${id}-lease_start_date`}>
          <Input {...fieldProps('lease_start_date')} type="date" />
        </FormField>
        <FormField label="Fin du bail" htmlFor={`${id}-lease_end_date`}>
          <Input {...fieldProps('lease_end_date')} type="date" />
        </FormField>
      </FormGrid>
      <FormActions saving={saving} />
    </form>
  )
}
