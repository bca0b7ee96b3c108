import { Plus } from 'lucide-react'
import { useMemo, useState } from 'react'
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
import { saveRecord, useLoadedLists, type Contract } from '../shared'
import type { ContractFormState } from './contract'
import { ContractCard } from './ContractCard'
import { ContractForm } from './ContractForm'
import { contractPayload } from './contractForm'
import { readContractLists, type ContractLists } from './readContractLists'
import { visibleContracts } from './visibleContracts'

const NO_LISTS: ContractLists = { contracts: [], tenants: [], properties: [] }

/** The register of leases: list, search, and a dialog to create or edit one. */
export function ContractsPage() {
  const { user } = useAuth()
  // The properties are read with the others (their failure fails the load) though nothing here shows them.
  const { lists, loading, reload } = useLoadedLists(readContractLists, NO_LISTS, 'Impossible de charger les données.')
  const { contracts, tenants } = lists
  const [search, setSearch] = useState('')
  const dialog = useRecordDialog<Contract>()

  const save = async (form: ContractFormState) => {
    if (!user) return
    const saved = await saveRecord('contracts', contractPayload(form, user.id), dialog.editing?.id ?? null, {
      added: 'Contrat ajouté avec succès.',
      updated: 'Contrat mis à jour avec succès.',
      failed: 'Échec de la sauvegarde du contrat.',
    })
    if (!saved) return
    void reload()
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
