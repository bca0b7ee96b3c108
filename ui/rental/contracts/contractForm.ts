import { ownedPayload, type RowPayload } from '../shared/ownedPayload'
import type { Contract } from '../shared/records'
import type { ContractFormState } from './contract'

export function newContractForm(): ContractFormState {
  return { tenant_id: '', property_id: '', start_date: '', end_date: '', rent_amount: '', deposit: '', status: 'active' }
}

/** The form for an opening dialog: empty for a new contract, a copy of the row for an edited one. */
export function contractFormFor(contract: Contract | null): ContractFormState {
  return contract ? { ...contract } : newContractForm()
}

/**
 * The row to write: the contract's own columns, owned by the signed-in user. A blank deposit, and
 * the empty property of a tenant who has none, are written as absent: the service takes no
 * empty text for a number or an id.
 */
export function contractPayload(form: ContractFormState, userId: string): RowPayload {
  return ownedPayload(form, userId, { embedded: ['tenants', 'properties'], blankAsAbsent: ['deposit', 'property_id'] })
}
