import { Building2, Plus } from 'lucide-react'
import { useState } from 'react'
import { DataClient } from '../../core/data/client'
import {
  CardGrid,
  EmptyState,
  FilterSelect,
  GradientButton,
  LoadingRing,
  PageHeader,
  RecordDialog,
  SearchField,
  SearchRow,
  useRecordDialog,
} from '../../core/page'
import { useAuth } from '../../core/session'
import { toast } from '../../core/toast'
import { ownedPayload, saveRecord, useLoadedLists, type Property } from '../shared'
import { PropertyCard } from './PropertyCard'
import { PropertyForm, type PropertyFormState } from './PropertyForm'
import { ALL_TYPES, TYPE_FILTER_OPTIONS } from './propertyTypes'
import { visibleProperties } from './visibleProperties'

function failure(description: string) {
  toast({ title: 'Erreur', description, variant: 'destructive' })
}

const NO_PROPERTIES: Property[] = []

/** Every property of the account, newest first; null when the read failed. */
async function readProperties(): Promise<Property[] | null> {
  const { data, error } = await DataClient.from('properties').select('*').order('created_at', { ascending: false })
  return error ? null : ((data ?? []) as Property[])
}

export function PropertiesPage() {
  const { user } = useAuth()
  const { lists: properties, loading, reload } = useLoadedLists(readProperties, NO_PROPERTIES, 'Impossible de charger les propriétés.')
  const [search, setSearch] = useState('')
  const [typeFilter, setTypeFilter] = useState(ALL_TYPES)
  const dialog = useRecordDialog<Property>()

  async function save(form: PropertyFormState) {
    const saved = await saveRecord('properties', ownedPayload(form, user?.id ?? ''), dialog.editing?.id ?? null, {
      added: 'Propriété ajoutée avec succès.',
      updated: 'Propriété mise à jour avec succès.',
      failed: 'Échec de la sauvegarde de la propriété.',
    })
    if (!saved) return
    void reload()
    dialog.finish()
  }

  async function remove(id: string) {
    const { error } = await DataClient.from('properties').delete().eq('id', id)
    if (error) {
      failure('Impossible de supprimer la propriété.')
      return
    }
    toast({ title: 'Succès', description: 'Propriété supprimée.' })
    void reload()
  }

  const visible = visibleProperties(properties, search, typeFilter)
  const addButton = (
    <GradientButton onClick={dialog.openForNew}>
      <Plus aria-hidden="true" />
      Ajouter une propriété
    </GradientButton>
  )

  return (
    <div className="grid gap-6">
      <PageHeader title="Propriétés" description="Gérez votre portefeuille immobilier" action={addButton} />
      <SearchRow>
        <SearchField value={search} onChange={setSearch} placeholder="Rechercher une propriété..." />
        <FilterSelect value={typeFilter} onChange={setTypeFilter} options={TYPE_FILTER_OPTIONS} label="Type de propriété" />
      </SearchRow>
      {loading ? (
        <LoadingRing />
      ) : (
        <>
          <CardGrid columns="three">
            {visible.map((property, index) => (
              <PropertyCard
                key={property.id}
                property={property}
                index={index}
                onView={() => toast({ title: '🚧 Bientôt disponible !' })}
                onEdit={() => dialog.openForEdit(property)}
                onDelete={() => void remove(property.id)}
              />
            ))}
          </CardGrid>
          {visible.length === 0 && (
            <EmptyState
              icon={Building2}
              title="Aucune propriété trouvée"
              text="Commencez par ajouter votre première propriété."
              action={addButton}
            />
          )}
        </>
      )}
      <RecordDialog
        open={dialog.open}
        onOpenChange={dialog.setOpen}
        title={dialog.editing ? 'Modifier la propriété' : 'Ajouter une propriété'}
        description="Remplissez les détails de votre propriété."
      >
        <PropertyForm property={dialog.editing} onSave={save} />
      </RecordDialog>
    </div>
  )
}
