import { useId } from 'react'
import { Input } from '../../core/components'
import { FormActions, FormField, FormGrid, SelectInput, useRecordForm } from '../../core/page'
import type { Property } from '../shared'
import { PROPERTY_TYPES } from './propertyTypes'
import { unitCountFromText } from './unitCount'

/** A new property's fields, or the loaded row with all its columns. */
export type PropertyFormState = Omit<Property, 'id' | 'units'> & { id?: string; units: number | '' | null }

export function newPropertyState(): PropertyFormState {
  return { name: '', type: 'Appartement', address: '', units: 1 }
}

interface PropertyFormProps {
  property: Property | null
  onSave: (form: PropertyFormState) => Promise<void> | void
}

export function PropertyForm({ property, onSave }: PropertyFormProps) {
  const { form, setForm, saving, submit } = useRecordForm<PropertyFormState>(
    () => (property ? { ...property } : newPropertyState()),
    onSave,
  )
  const id = useId()

  const change = <K extends keyof PropertyFormState>(field: K, value: PropertyFormState[K]) =>
    setForm((current) => ({ ...current, [field]: value }))

  return (
    <form onSubmit={submit} className="grid gap-4">
      <FormGrid>
        <FormField label="Nom de la propriété" htmlFor={`${id}-name`}>
          <Input id={`${id}-name`} value={form.name ?? ''} onChange={(event) => change('name', event.target.value)} required />
        </FormField>
        <FormField label="Type" htmlFor={`${id}-type`}>
          {/* A stored type that is not offered shows the first choice but stays unchanged until one is picked. */}
          <SelectInput id={`${id}-type`} value={form.type ?? ''} onChange={(event) => change('type', event.target.value)}>
            {PROPERTY_TYPES.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </SelectInput>
        </FormField>
        <FormField label="Adresse" htmlFor={`${id}-address`}>
          <Input id={`${id}-address`} value={form.address ?? ''} onChange={(event) => change('address', event.target.value)} required />
        </FormField>
        <FormField label="Nombre d'unités" htmlFor={`${id}-units`}>
          <Input
            id={`${id}-units`}
            type="number"
            min={1}
            value={form.units ?? ''}
            onChange={(event) => change('units', unitCountFromText(event.target.value))}
            required
          />
        </FormField>
      </FormGrid>
      <FormActions saving={saving} />
    </form>
  )
}
