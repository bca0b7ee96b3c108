import { UserPlus, Users } from 'lucide-react'
import { useState } from 'react'
import { DataClient } from '../../core/data/client'
import {
  CardGrid,
  EmptyState,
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
import { ownedPayload, saveRecord, useLoadedLists, type Property, type Tenant } from '../shared'
import { TenantCard } from './TenantCard'
import { TenantForm, type TenantFormState } from './TenantForm'
import { visibleTenants } from './visibleTenants'

/** Optional number and date fields: written as absent when left blank. */
const BLANK_AS_ABSENT = ['rent_amount', 'lease_start_date', 'lease_end_date'] as const

interface TenantLists {
  tenants: Tenant[]
  properties: Property[]
}

const NO_LISTS: TenantLists = { tenants: [], properties: [] }

/**
 * The tenants (newest first, with their property's name) and the properties, read one after the
 * other; null when either failed.
 */
async function readTenantLists(): Promise<TenantLists | null> {
  // The second read is made even when the first failed.
  const tenants = await DataClient.from('tenants').select('*, properties(name)').order('created_at', { ascending: false })
  const properties = await DataClient.from('properties').select('*')
  if (tenants.error || properties.error) return null
  return { tenants: (tenants.data ?? []) as Tenant[], properties: (properties.data ?? []) as Property[] }
}

export function TenantsPage() {
  const { user } = useAuth()
  const { lists, loading, reload } = useLoadedLists(readTenantLists, NO_LISTS, 'Impossible de charger les données.')
  const { tenants, properties } = lists
  const [search, setSearch] = useState('')
  const dialog = useRecordDialog<Tenant>()

  async function save(form: TenantFormState) {
    const payload = ownedPayload(form, user?.id ?? '', { embedded: ['properties'], blankAsAbsent: BLANK_AS_ABSENT })
    const saved = await saveRecord('tenants', payload, dialog.editing?.id ?? null, {
      added: 'Locataire ajouté avec succès.',
      updated: 'Locataire mis à jour avec succès.',
      failed: 'Échec de la sauvegarde du locataire.',
    })
    if (!saved) return
    void reload()
    dialog.finish()
  }

  const visible = visibleTenants(tenants, search)
  const addButton = (
    <GradientButton onClick={dialog.openForNew}>
      <UserPlus aria-hidden="true" />
      Ajouter un locataire
    </GradientButton>
  )

  return (
    <div className="grid gap-6">
      <PageHeader title="Locataires" description="Gérez vos locataires et leurs informations" action={addButton} />
      <SearchRow>
        <SearchField value={search} onChange={setSearch} placeholder="Rechercher un locataire..." />
      </SearchRow>
      {loading ? (
        <LoadingRing />
      ) : (
        <>
          <CardGrid columns="two">
            {visible.map((tenant, index) => (
              <TenantCard
                key={tenant.id}
                tenant={tenant}
                index={index}
                onView={() => toast({ title: '🚧 Bientôt disponible !' })}
                onEdit={() => dialog.openForEdit(tenant)}
              />
            ))}
          </CardGrid>
          {visible.length === 0 && (
            <EmptyState
              icon={Users}
              title="Aucun locataire trouvé"
              text="Commencez par ajouter votre premier locataire."
              action={addButton}
            />
          )}
        </>
      )}
      <RecordDialog
        open={dialog.open}
        onOpenChange={dialog.setOpen}
        title={dialog.editing ? 'Modifier le locataire' : 'Ajouter un locataire'}
        width="wide"
      >
        <TenantForm tenant={dialog.editing} properties={properties} onSave={save} />
      </RecordDialog>
    </div>
  )
}
