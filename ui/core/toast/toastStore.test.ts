import { describe, expect, it, vi } from 'vitest'
import { createToastStore, type Toast } from './toastStore'

describe('toast store', () => {
  it('numbers toasts "1", "2", … and keeps only the newest', () => {
    const store = createToastStore()
    const first = store.toast({ title: 'Premier' })
    const second = store.toast({ title: 'Second' })
    const third = store.toast({ title: 'Troisième' })

    expect([first.id, second.id, third.id]).toEqual(['1', '2', '3'])
    expect(store.getState().toasts.map((t) => t.title)).toEqual(['Troisième'])
  })

  it('never brings back a replaced toast through its own handle', () => {
    const store = createToastStore()
    const replaced = store.toast({ title: 'Ancien' })
    store.toast({ title: 'Nouveau' })
    const stateBefore = store.getState()

    replaced.update({ title: 'Modifié' })
    replaced.dismiss()

    expect(store.getState()).toBe(stateBefore)
    expect(store.getState().toasts.map((t) => t.title)).toEqual(['Nouveau'])
  })

  it('merges updates into the toast and keeps its id and dismiss', () => {
    const store = createToastStore()
    const handle = store.toast({ title: 'Envoi', variant: 'default' })
    const { dismiss } = store.getState().toasts[0]

    handle.update({ description: 'Terminé', variant: 'destructive', id: '99' } as Partial<Toast>)

    expect(store.getState().toasts).toEqual([
      { id: handle.id, title: 'Envoi', description: 'Terminé', variant: 'destructive', dismiss },
    ])
  })

  it('removes a toast at once on dismiss, from the handle or from the record', () => {
    const store = createToastStore()
    store.toast({ title: 'A' }).dismiss()
    expect(store.getState().toasts).toEqual([])

    store.toast({ title: 'B' })
    store.getState().toasts[0].dismiss()
    expect(store.getState().toasts).toEqual([])
  })

  it('sets state from a partial state or a function and tells every listener', () => {
    const store = createToastStore()
    const first = vi.fn()
    const second = vi.fn()
    const stopFirst = store.subscribe(first)
    store.subscribe(second)

    store.setState({ toasts: [] })
    store.setState((state) => ({ ...state, toasts: [] }))
    expect(first).toHaveBeenCalledTimes(2)
    expect(second).toHaveBeenCalledTimes(2)

    stopFirst()
    stopFirst()
    store.toast({ title: 'C' })
    expect(first).toHaveBeenCalledTimes(2)
    expect(second).toHaveBeenCalledTimes(3)
    expect(second).toHaveBeenLastCalledWith(store.getState())
  })
})
