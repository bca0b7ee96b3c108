import { Plus } from 'lucide-react'
import { useCallback, useEffect, useMemo, useState } from 'react'
import {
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
import { saveRecord, type Contract, type Property, type Tenant } from '../shared'
import type { ContractFormState } from './contract'
import { ContractCard } from './ContractCard'
import { ContractForm } from './ContractForm'
import { contractPayload } from './contractForm'
import { readContractLists } from './readContractLists'
import { visibleContracts } from './visibleContracts'

/** The register of leases: list, search, and a dialog to create or edit one. */
export function ContractsPage() {
  const { user } = useAuth()
  const [contracts, setContracts] = useState<Contract[]>([])
  const [tenants, setTenants] = useState<Tenant[]>([])
  // Read with the others (its failure fails the load) though nothing here shows it.
  const [, setProperties] = useState<Property[]>([])
  const [loading, setLoading] = useState(true)
  const [search, setSearch] = useState('')
  const dialog = useRecordDialog<Contract>()

  const load = useCallback(async () => {
    setLoading(true)
    const lists = await readContractLists()
    if (lists) {
      setContracts(lists.contracts)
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

  const save = async (form: ContractFormState) => {
    if (!user) return
    const saved = await saveRecord('contracts', contractPayload(form, user.id), dialog.editing?.id ?? null, {
      added: 'Contrat ajouté avec succès.',
      updated: 'Contrat mis à jour avec succès.',
      failed: 'Échec de la sauvegarde du contrat.',
    })
    if (!saved) return
    void load()
    dialog.finish()
  }

  const visible = useMemo(() => visibleContracts(contracts, search), [contracts, search])
  const { shown, hasMore, sentinelRef } = useProgressiveList(visible)

  return (
    <div className="space-y-6">
      <PageHeader
        title="Contrats"
        description="Gérez tous vos contrats de location"
        action={
          <GradientButton onClick={dialog.openForNew}>
            <Plus aria-hidden="true" />
            Nouveau contrat
          </GradientButton>
        }
      />
      <SearchRow>
        <SearchField value={search} onChange={setSearch} placeholder="Rechercher un contrat..." />
      </SearchRow>
      {loading ? (
        <LoadingRing />
      ) : (
        <div className="grid gap-4">
          {shown.map((contract, index) => (
            <ContractCard
              key={contract.id}
              contract={contract}
              entrance={rowEntrance(index, 'below')}
              onEdit={() => dialog.openForEdit(contract)}
            />
          ))}
          {hasMore && <div ref={sentinelRef} aria-hidden="true" className="h-px" />}
        </div>
      )}
      <RecordDialog
        open={dialog.open}
        onOpenChange={dialog.setOpen}
        title={dialog.editing ? 'Modifier le contrat' : 'Nouveau contrat'}
        width="wide"
      >
        <ContractForm contract={dialog.editing} tenants={tenants} onSave={save} />
      </RecordDialog>
    </div>
  )
}
