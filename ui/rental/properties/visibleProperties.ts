import { matchesSearch } from '../../core/search'
import type { Property } from '../shared'
import { ALL_TYPES } from './propertyTypes'

type ListedProperty = Pick<Property, 'name' | 'address' | 'type'>

/** The properties a search (name or address) and the type filter (any case) leave, in list order. */
export function visibleProperties<T extends ListedProperty>(properties: readonly T[], search: string, typeFilter: string): T[] {
  const wantedType = typeFilter.toLowerCase()
  return properties.filter(
    (property) =>
      matchesSearch(search, [property.name, property.address]) &&
      (typeFilter === ALL_TYPES || (property.type ?? '').toLowerCase() === wantedType),
  )
}
