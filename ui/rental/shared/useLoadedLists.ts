import { useCallback, useEffect, useState } from 'react'
import { toast } from '../../core/toast'

/**
 * A page's lists, read when the page opens and again on `reload`. While a read is under way
 * `loading` is true; a failed read keeps the lists shown so far and tells the user `failure`.
 * `read` must keep its identity between renders (a module-level function does).
 */
export function useLoadedLists<Lists>(read: () => Promise<Lists | null>, empty: Lists, failure: string) {
  const [lists, setLists] = useState<Lists>(empty)
  const [loading, setLoading] = useState(true)

  const reload = useCallback(async () => {
    setLoading(true)
    const loaded = await read()
    if (loaded) setLists(loaded)
    else toast({ title: 'Erreur', description: failure, variant: 'destructive' })
    setLoading(false)
  }, [read, failure])

  useEffect(() => {
    void reload()
  }, [reload])

  return { lists, loading, reload }
}
