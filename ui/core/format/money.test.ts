import { describe, expect, it } from 'vitest'
import { amountValue, formatFcfa, formatMoney } from './money'

// Intl separates groups with a narrow no-break space and puts a no-break space before the sign.
const NNBSP = '\u202f'
const NBSP = '\u00a0'

describe('formatMoney', () => {
  it.each([
    [150000, `150${NNBSP}000${NBSP}F${NNBSP}CFA`],
    ['150000', `150${NNBSP}000${NBSP}F${NNBSP}CFA`],
    [0, `0${NBSP}F${NNBSP}CFA`],
    [null, `0${NBSP}F${NNBSP}CFA`],
    [undefined, `0${NBSP}F${NNBSP}CFA`],
    ['', `0${NBSP}F${NNBSP}CFA`],
    ['pas un nombre', `0${NBSP}F${NNBSP}CFA`],
    [1234.5, `1${NNBSP}235${NBSP}F${NNBSP}CFA`],
    [2500000, `2${NNBSP}500${NNBSP}000${NBSP}F${NNBSP}CFA`],
    [-7500, `-7${NNBSP}500${NBSP}F${NNBSP}CFA`],
  ])('%j → %j', (amount, shown) => {
    expect(formatMoney(amount)).toBe(shown)
  })

  it('matches what the platform itself gives for XOF in fr-FR', () => {
    const platform = new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'XOF', maximumFractionDigits: 0 })
    expect(formatMoney(150000)).toBe(platform.format(150000))
  })
})

describe('amountValue', () => {
  it.each([
    [' 42 ', 42],
    ['12.5', 12.5],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('%j → %j', (amount, value) => {
    expect(amountValue(amount)).toBe(value)
  })
})

describe('formatFcfa', () => {
  it('puts " FCFA" after the grouped number, and 0 for a missing amount', () => {
    expect(formatFcfa(25000)).toBe(`${new Intl.NumberFormat().format(25000)} FCFA`)
    expect(formatFcfa(null)).toBe('0 FCFA')
  })
})
