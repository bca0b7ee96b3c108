// Table access with the service key, which bypasses the access rules: fixtures and checks only.
import { runSettings, SERVICE_URL } from './settings'

type Row = Record<string, unknown>

function headers(extra: Record<string, string> = {}): Record<string, string> {
  const { serviceRoleKey } = runSettings()
  return {
    apikey: serviceRoleKey,
    Authorization: `Bearer ${serviceRoleKey}`,
    'Content-Type': 'application/json',
    ...extra,
  }
}

/** PostgREST equality filters from an object: { id: 'x' } → id=eq.x */
function filterQuery(match: Row): string {
  const query = new URLSearchParams()
  for (const [column, value] of Object.entries(match)) query.append(column, `eq.${String(value)}`)
  return query.toString()
}

async function answer<T>(response: Response, what: string): Promise<T> {
  const text = await response.text()
  if (!response.ok) throw new Error(`${what} failed (${response.status}): ${text}`)
  return (text === '' ? null : JSON.parse(text)) as T
}

export async function insertRows(table: string, rows: Row[]): Promise<Row[]> {
  const response = await fetch(`${SERVICE_URL}/rest/v1/${encodeURIComponent(table)}?select=*`, {
    method: 'POST',
    headers: headers({ Prefer: 'return=representation' }),
    body: JSON.stringify(rows),
  })
  return answer<Row[]>(response, `insert into ${table}`)
}

export async function updateRows(table: string, match: Row, changes: Row): Promise<Row[]> {
  const response = await fetch(`${SERVICE_URL}/rest/v1/${encodeURIComponent(table)}?${filterQuery(match)}&select=*`, {
    method: 'PATCH',
    headers: headers({ Prefer: 'return=representation' }),
    body: JSON.stringify(changes),
  })
  return answer<Row[]>(response, `update of ${table}`)
}

export async function selectRows(table: string, match: Row = {}): Promise<Row[]> {
  const query = filterQuery(match)
  const response = await fetch(`${SERVICE_URL}/rest/v1/${encodeURIComponent(table)}?select=*${query ? `&${query}` : ''}`, {
    headers: headers(),
  })
  return answer<Row[]>(response, `read of ${table}`)
}

export async function deleteRows(table: string, match: Row): Promise<Row[]> {
  const response = await fetch(`${SERVICE_URL}/rest/v1/${encodeURIComponent(table)}?${filterQuery(match)}&select=*`, {
    method: 'DELETE',
    headers: headers({ Prefer: 'return=representation' }),
  })
  return answer<Row[]>(response, `delete from ${table}`)
}
