import type { ChoiceOption } from '../../core/page'

/** Types offered by the form, in its order; the stored value is the value. "Hotel" opens the hotel pages. */
export const PROPERTY_TYPES: readonly ChoiceOption[] = [
  { value: 'Appartement', label: 'Appartement' },
  { value: 'Villa', label: 'Villa' },
  { value: 'Studio', label: 'Studio' },
  { value: 'Maison', label: 'Maison' },
  { value: 'Commercial', label: 'Commercial' },
  { value: 'Hotel', label: 'Hôtel' },
]

export const ALL_TYPES = 'all'

/** The type filter's choices, in the search row's order. */
export const TYPE_FILTER_OPTIONS: readonly ChoiceOption[] = [
  { value: ALL_TYPES, label: 'Tous les types' },
  { value: 'Villa', label: 'Villa' },
  { value: 'Appartement', label: 'Appartement' },
  { value: 'Studio', label: 'Studio' },
  { value: 'Maison', label: 'Maison' },
  { value: 'Commercial', label: 'Commercial' },
  { value: 'Hotel', label: 'Hôtel' },
]

/** The text a card shows for a stored type: its label when the form knows it, else as stored. */
export function propertyTypeLabel(type: string | null): string {
  return PROPERTY_TYPES.find((option) => option.value === type)?.label ?? type ?? ''
}
